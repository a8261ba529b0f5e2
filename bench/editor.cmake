# The image editor's pool and undo: ten 3000 x 2000 JPEGs into the pool with their thumbnails,
# an undo and a redo of a mosaic on a 2000 x 1500 picture, and the peak memory of ten such
# pictures with 31 steps each on their undo stacks.
add_executable(editor_bench EditorBench.cpp)
target_link_libraries(editor_bench PRIVATE qvimg_pool qvimg_document benchmark::benchmark)
zunt_warnings(editor_bench)

# The canvas: a 200-point paint stroke on a 1600 x 1200 picture, point by point, and the merged
# view of ten pictures repainted.
add_executable(canvas_bench CanvasBench.cpp)
target_link_libraries(canvas_bench PRIVATE qvimg_control_core benchmark::benchmark)
zunt_warnings(canvas_bench)
