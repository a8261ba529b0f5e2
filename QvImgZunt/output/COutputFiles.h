#pragma once

// The files the control hands to its page: JPEGs that fit the upload bound, a GIF passed on as it
// is in Direct mode, or one SWF movie in Flash mode. Every call makes new files in the control's
// temporary folder and returns their paths, each followed by ";".
//
// Where the first form of the control was silent about failures, this one is not: a file that
// cannot be written makes the whole call fail, and the files already written by that call are
// removed, so the page never uploads a path to nothing. Direct mode looks at a file's bytes, not
// its name: only a real JPEG below the bound is passed on as a JPEG.

#include <QvImgZunt/output/IPictureComposite.h>

#include <platform/base/Errors.h>
#include <platform/base/Types.h>

#include <string>
#include <vector>

// One picture of the pool as the output sees it.
struct OutputPicture {
    std::string path;     // the picture's own file (a Windows path)
    int effect = 0;       // the Flash transition, 0 to 7
    double seconds = 1.0; // the Flash display time
};

struct JpegLadderResult {
    bool written = false;
    int quality = 0;     // the quality of the file written
    win::DWORD size = 0; // its size in bytes
    int trials = 0;      // how many qualities were tried to find it
    int encodings = 0;   // how many of them were encoded to the end: the others were given up
                         // once they had passed the bound
};

// The file's size in bytes (low 32 bits); 0 when it does not exist or cannot be opened. A missing
// file stays missing.
win::DWORD QueryFileSize(const std::string& path);
// The Linux file of a Windows path, for the writers that open files themselves; "" when none.
std::string LinuxFilePath(const std::string& path);
// A new, empty file of the temporary-name service with that prefix; "" when none can be made.
std::string MakeTempStub(const std::string& folder, const char* prefix);
// Removes what earlier runs left in the folder: output files and previews (temporary names with
// the output and preview prefixes, with or without a suffix after ".tmp") last written more than
// output::kLeftoverAgeSeconds before `now` (seconds since the epoch; the clock when 0). Younger
// ones may belong to another control that is still alive.
void RemoveLeftoverOutput(const std::string& folder, long long now = 0);

class COutputFiles {
public:
    COutputFiles(IPictureComposite& composite, std::vector<OutputPicture> pictures, std::string temp_folder,
                 win::DWORD max_upload_size);

    // S_OK with the paths result ("" for no picture); E_FAIL with "" when a file could not be
    // written. Stubs made by the call are gone when it returns.
    win::HRESULT SaveAllFiles(int mode, bool merged, std::string& paths);

    // Picture i's composite, or with IPictureComposite::kMerged the merged sheet, at falling
    // qualities from `first` down to `last` until the file fits the bound, even where a lower
    // quality would have given a larger file; the file at `last` stays whatever its size.
    JpegLadderResult SaveJpegWithinLimit(const std::string& path, int last, int first, int index);
    JpegLadderResult SaveSurfaceJpegWithinLimit(const std::string& path, int last, int first,
                                                const BMPSurface& surface);
    // A real JPEG strictly smaller than the bound is copied byte for byte; anything else that
    // decodes is re-encoded by the ladder. False when nothing could be written.
    bool CopyOrReencodeWithinLimit(const std::string& path, int last, int first, const std::string& source);

    IPictureComposite& Composite() { return composite_; }
    const std::vector<OutputPicture>& Pictures() const { return pictures_; }
    const std::string& TempFolder() const { return temp_folder_; }
    win::DWORD MaxUploadSize() const { return max_upload_size_; }

private:
    // The output name of one picture or of the movie; "" when it could not be written.
    std::string WriteDirect(const std::string& stub, const OutputPicture& picture);
    std::string WriteJpeg(const std::string& stub, int index);
    std::string WriteMovie(const std::string& stub);

    IPictureComposite& composite_;
    std::vector<OutputPicture> pictures_;
    std::string temp_folder_;
    win::DWORD max_upload_size_;
};
