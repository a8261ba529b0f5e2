# The image editor's pool and undo: ten 3000 x 2000 JPEGs into the pool with their thumbnails,
# an undo and a redo of a mosaic on a 2000 x 1500 picture, and the peak memory of ten such
# pictures with 31 steps each on their undo stacks.
add_executable(editor_bench EditorBench.cpp)
target_link_libraries(editor_bench PRIVATE qvimg_pool qvimg_document benchmark::benchmark)
zunt_warnings(editor_bench)
