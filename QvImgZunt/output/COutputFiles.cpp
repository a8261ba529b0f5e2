/*
 * Writes the control's output files into its temporary folder and provides helpers that map
 * Windows paths to Linux files. SaveAllFiles reserves one temporary stub per output: a single stub
 * in Flash or merged Normal mode, otherwise one per picture. It writes the real file next to each
 * stub under an added extension, then deletes every stub. On any failure it also deletes the files
 * that call had already written. JPEGs pass through SaveSurfaceJpegWithinLimit, which walks a
 * quality ladder against max_upload_size_. RemoveLeftoverOutput clears files left by earlier runs,
 * judged by name pattern and age.
 */
#include <QvImgZunt/output/COutputFiles.h>

#include <QvImgZunt/codec/ImageDecoders.h>
#include <QvImgZunt/document/PicturePath.h>
#include <QvImgZunt/output/CSwfComposer.h>
#include <QvImgZunt/output/OutputLimits.h>
#include <QvImgZunt/pool/PoolLimits.h>

#include <platform/base/Errors.h>
#include <platform/kernel/File.h>
#include <platform/kernel/Path.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <dirent.h>
#include <sys/stat.h>

using namespace win;

namespace {

// The whole buffer goes out in one fwrite. The result is false when the path has no Linux mapping,
// the file cannot be opened, fewer bytes were written or fclose reports an error; in those cases
// callers delete the target.
bool WriteBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    const std::string file = LinuxFilePath(path);
    std::FILE* out = file.empty() ? nullptr : std::fopen(file.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

// Matches names whose first three characters equal either prefix, compared without case, followed
// by at least one hex digit and then ".tmp". Anything may follow ".tmp", so "<prefix>1A2.tmp.jpg"
// matches but "<prefix>.tmp" does not.
bool IsLeftoverName(const char* name)
{
    if (strncasecmp(name, output::kOutputPrefix, 3) != 0 && strncasecmp(name, output::kPreviewPrefix, 3) != 0)
        return false;
    const char* p = name + 3;
    const char* digits = p;
    while (std::isxdigit(static_cast<unsigned char>(*p)))
        p++;
    return p > digits && strncasecmp(p, ".tmp", 4) == 0;
}

} // namespace

std::string LinuxFilePath(const std::string& path)
{
    // An unmappable path becomes the empty string, and every caller here checks for that before
    // opening anything.
    auto linux_path = ToLinuxPath(path);
    return linux_path ? *linux_path : std::string();
}

DWORD QueryFileSize(const std::string& path)
{
    const std::string file = LinuxFilePath(path);
    struct stat st {};
    if (file.empty() || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    // Only the low 32 bits are kept, so a file of exactly 4 GiB reports 0, the same as a missing
    // file.
    return static_cast<DWORD>(static_cast<unsigned long long>(st.st_size) & 0xFFFFFFFFu);
}

std::string MakeTempStub(const std::string& folder, const char* prefix)
{
    char path[MAX_PATH] = {};
    // A unique value of 0 makes GetTempFileName both pick a unique name and create the empty file.
    // That is why every stub must be deleted afterwards.
    if (!GetTempFileName(folder.c_str(), prefix, 0, path))
        return {};
    return path;
}

void RemoveLeftoverOutput(const std::string& folder, long long now)
{
    const std::string dir = LinuxFilePath(folder);
    DIR* listing = dir.empty() ? nullptr : opendir(dir.c_str());
    if (!listing)
        return;
    if (now == 0)
        now = static_cast<long long>(std::time(nullptr));
    while (const dirent* entry = readdir(listing)) {
        if (!IsLeftoverName(entry->d_name))
            continue;
        const std::string file = dir + "/" + entry->d_name;
        struct stat st {};
        // lstat keeps symbolic links and directories out. Only regular files older than
        // kLeftoverAgeSeconds relative to now are removed, and a failed remove is ignored.
        if (lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            now - static_cast<long long>(st.st_mtime) > output::kLeftoverAgeSeconds)
            std::remove(file.c_str());
    }
    closedir(listing);
}

COutputFiles::COutputFiles(IPictureComposite& composite, std::vector<OutputPicture> pictures,
                           std::string temp_folder, DWORD max_upload_size)
    : composite_(composite), pictures_(std::move(pictures)), temp_folder_(std::move(temp_folder)),
      max_upload_size_(max_upload_size)
{
}

// The ladder's answer is the first quality from the top whose file fits (the last one when none
// does). Sizes do not fall at every rung: with the standard Huffman tables, a coefficient that a
// coarser quality rounds to zero can lengthen the code of the next one, so a search by halves
// could pass over the answer. Every rung is tried in turn, but each trial is encoded in memory
// and given up at its first byte past the bound, so rungs far above the bound cost little; only
// the one kept is written.
JpegLadderResult COutputFiles::SaveSurfaceJpegWithinLimit(const std::string& path, int last, int first,
                                                          const BMPSurface& surface)
{
    JpegLadderResult result;
    // An empty surface, or `first` below `last`, returns the default result with written false and
    // no file.
    if (surface.IsEmpty() || first < last)
        return result;
    // The section is bottom-up: the top row first, walking up through memory.
    const BYTE* top = reinterpret_cast<const BYTE*>(surface.Row(0));
    // Measuring the gap between two row addresses gives the real stride, which is negative for
    // this bottom-up section. A single-row surface has no second row to measure, so a packed
    // stride of 4 bytes per pixel is used.
    const int stride = surface.Height() > 1 ? static_cast<int>(reinterpret_cast<const BYTE*>(surface.Row(1)) - top)
                                            : surface.Width() * 4;
    // With a step of 10, first 90 and last 30 give steps 6 and the qualities 90, 80, ..., 30.
    // std::max only keeps a rung from going below `last`.
    const int steps = (first - last) / output::kQualityStep; // index of the last rung
    std::vector<BYTE> jpeg;
    for (int rung = 0; rung <= steps; rung++) {
        const int quality = std::max(first - rung * output::kQualityStep, last);
        // The last rung's file stays whatever its size.
        const std::size_t limit = rung == steps ? std::numeric_limits<std::size_t>::max() : max_upload_size_;
        bool over = false;
        result.trials++;
        if (!JpegEncodeMemoryWithin(jpeg, limit, &over, quality, top, surface.Width(), surface.Height(), stride, 4)) {
            // `over` means the encoder stopped because the output passed the limit, so the next,
            // lower rung is tried. Any other failure ends the call with nothing written.
            if (over)
                continue;
            return result;
        }
        result.encodings++;
        // The last rung's limit is the largest size_t, so a successful encode there always breaks
        // here. The loop therefore never falls through with a buffer that did not pass.
        if (jpeg.size() <= limit) {
            result.quality = quality;
            break;
        }
    }
    // The file is written once, from the kept rung's buffer. size stays 0 when the write fails.
    result.written = WriteBytes(path, jpeg);
    result.size = result.written ? static_cast<DWORD>(jpeg.size()) : 0;
    return result;
}

JpegLadderResult COutputFiles::SaveJpegWithinLimit(const std::string& path, int last, int first, int index)
{
    ImageSurface composite;
    // Compose fails for an empty picture or an invalid index, and a default result with written
    // false is returned then.
    if (!composite_.Compose(index, composite))
        return {};
    return SaveSurfaceJpegWithinLimit(path, last, first, composite);
}

bool COutputFiles::CopyOrReencodeWithinLimit(const std::string& path, int last, int first, const std::string& source)
{
    const std::string file = PictureFileForLoading(source);
    int sub_kind = 0, error = 0;
    const char* type = file.empty() ? nullptr : ImgDetectFileType(file.c_str(), &sub_kind, &error);
    // The type is detected from the file's bytes through the loading path, while the size check
    // and the copy use the original path. A JPEG at or above the bound, or any other format, falls
    // through to decoding and re-encoding.
    if (type && std::strcmp(type, "jpg") == 0 && QueryFileSize(source) < max_upload_size_)
        return CopyFile(source.c_str(), path.c_str(), FALSE) != FALSE;
    ImageSurface picture;
    // LoadFile returns nonzero on failure, so a file that cannot be decoded writes nothing.
    if (file.empty() || picture.LoadFile(file.c_str()) != 0)
        return false;
    return SaveSurfaceJpegWithinLimit(path, last, first, picture).written;
}

std::string COutputFiles::WriteDirect(const std::string& stub, const OutputPicture& picture)
{
    const std::string file = PictureFileForLoading(picture.path);
    int sub_kind = 0, error = 0;
    const char* type = file.empty() ? nullptr : ImgDetectFileType(file.c_str(), &sub_kind, &error);
    // A GIF is copied unchanged whatever its size, and it keeps its own extension.
    if (type && std::strcmp(type, "gif") == 0) {
        const std::string name = stub + ".gif";
        if (CopyFile(picture.path.c_str(), name.c_str(), FALSE))
            return name;
        // Any target left by a failed copy is removed, so only complete outputs are named.
        DeleteFile(name.c_str());
        return {};
    }
    const std::string name = stub + ".jpg";
    if (CopyOrReencodeWithinLimit(name, output::kLastQuality, output::kFirstQuality, picture.path))
        return name;
    DeleteFile(name.c_str());
    return {};
}

std::string COutputFiles::WriteJpeg(const std::string& stub, int index)
{
    const std::string name = stub + ".jpg";
    if (SaveJpegWithinLimit(name, output::kLastQuality, output::kFirstQuality, index).written)
        return name;
    DeleteFile(name.c_str());
    return {};
}

std::string COutputFiles::WriteMovie(const std::string& stub)
{
    CSwfComposer composer(*this);
    const SIZE stage = composer.StageSize();
    char suffix[32];
    // The stage size goes into the name, zero-padded to four digits: a 640x480 stage gives stub +
    // "_0640x0480.swf".
    std::snprintf(suffix, sizeof suffix, "_%04dx%04d.swf", static_cast<int>(stage.cx), static_cast<int>(stage.cy));
    const std::string name = stub + suffix;
    DWORD size = 0;
    // A movie that reports success but a size of 0 also counts as a failure.
    if (composer.MakeSwf(name, output::kMovieFrameRate, nullptr, nullptr, &size) && size > 0)
        return name;
    DeleteFile(name.c_str());
    return {};
}

HRESULT COutputFiles::SaveAllFiles(int mode, bool merged, std::string& paths)
{
    paths.clear();
    const int count = static_cast<int>(pictures_.size());
    if (count == 0)
        return S_OK;
    // Flash mode and merged Normal mode make one output each. Direct mode and unmerged Normal mode
    // make one output per picture.
    const bool single = mode == MODE_FLASH || (mode == MODE_NORMAL && merged);
    std::vector<std::string> stubs, names;
    bool failed = false;
    for (int i = 0; i < (single ? 1 : count) && !failed; i++) {
        const std::string stub = MakeTempStub(temp_folder_, output::kOutputPrefix);
        if (stub.empty()) {
            failed = true;
            break;
        }
        stubs.push_back(stub);
        std::string name;
        if (mode == MODE_FLASH)
            name = WriteMovie(stub);
        else if (mode == MODE_DIRECT)
            name = WriteDirect(stub, pictures_[static_cast<std::size_t>(i)]);
        else
            name = WriteJpeg(stub, single ? IPictureComposite::kMerged : i);
        // An empty name ends the loop. That round's stub is already in `stubs`, so it is still
        // deleted below.
        failed = name.empty();
        if (!failed)
            names.push_back(name);
    }
    // Stubs only reserve unique names, and the real outputs carry an added extension. So the stubs
    // are removed whether the call succeeded or not.
    for (const std::string& stub : stubs)
        DeleteFile(stub.c_str());
    if (failed) {
        for (const std::string& name : names)
            DeleteFile(name.c_str());
        return E_FAIL;
    }
    for (const std::string& name : names)
        paths += name + ";";
    return S_OK;
}
