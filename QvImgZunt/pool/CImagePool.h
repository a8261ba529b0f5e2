#pragma once

// The strip of the member's pictures along the top of the editor: at most ten, five thumbnails
// in view, the add, delete, explore and scroll buttons, and the per-picture options of Flash
// mode. The pool owns its entries and tells its owner of every change.

#include <QvImgZunt/pool/CImageOption.h>
#include <QvImgZunt/pool/CImagePoolUI.h>
#include <QvImgZunt/pool/ImageEntry.h>
#include <QvImgZunt/pool/PoolLimits.h>

#include <platform/base/Types.h>

#include <string>
#include <vector>

// The one place the pool asks the system for files; the open-file dialog stands behind it.
bool ChooseImageFiles(win::HWND owner, std::vector<std::string>& paths);

class CImagePool : public CImagePoolUI {
public:
    class CUserCallback {
    public:
        virtual ~CUserCallback() = default;
        virtual void OnImageAdded(ImageEntry& entry) = 0;
        virtual void OnImageRemoved(ImageEntry& entry) = 0;
        virtual void OnImageSelected(ImageEntry* entry) = 0;
        virtual void OnImageFreed(ImageEntry& entry) = 0;
        virtual void OnImageCountChanged(int count) = 0;
    };
    // The member-facing side: questions, messages, the file dialog and the explorer.
    class Prompts {
    public:
        virtual ~Prompts() = default;
        virtual int Message(win::HWND owner, const char* text, win::UINT type);
        // A message under a caption of its own (the preview's).
        virtual int CaptionedMessage(win::HWND owner, const char* text, const char* caption, win::UINT type);
        virtual bool ChooseFiles(win::HWND owner, std::vector<std::string>& paths);
        virtual void Explore(win::HWND owner);
    };

    enum AddResult : int { ADD_OK = 0, ADD_UNREADABLE = 1, ADD_FULL = 2 };

    CImagePool();
    ~CImagePool() override;
    CImagePool(const CImagePool&) = delete;
    CImagePool& operator=(const CImagePool&) = delete;

    void Create(win::HWND parent, int mode, int x, int y, int visible, int maximum, CUserCallback* callback);
    void SetPrompts(Prompts* prompts) { prompts_ = prompts ? prompts : &default_prompts_; }
    void SetMode(int mode);
    int Mode() const { return mode_; }
    int AddPicture(const std::string& path);
    void DeleteCurrent();
    int HitTestThumb(win::POINT p) const;
    // The button under the point (a command identifier), or 0.
    int HitTestButton(win::POINT p) const;
    void SetHotItem(int index);
    void SwapPictures(int a, int b);
    ImageEntry* GetSelectedItem();
    ImageEntry& Entry(int index) { return entries_[static_cast<std::size_t>(index)]; }
    int Current() const { return current_; }
    int FirstVisible() const { return first_visible_; }
    double GetDuration(int index) const;
    bool OnCommand(int id, int code);
    void OnPaint(win::HDC dc);
    void SetBatch(bool open, int index)
    {
        batch_open_ = open;
        batch_index_ = index;
    }
    const CImageOption& Option() const { return option_; }
    void ApplyOption(int effect, int time);
    win::RECT StripRect() const;
    bool IsOptionButtonShown(int slot) const;

    int GetCount() const override { return static_cast<int>(entries_.size()); }
    CImageDocument* GetDocument(int index) const override;
    bool IsBatchOpen() const override { return batch_open_; }
    int GetBatchIndex() const override { return batch_index_; }
    bool MovePicture(const CImageDocument* document, int kind) override;
    void DeleteCurrentPicture() override { DeleteCurrent(); }
    void SetCurrent(int index) override;

private:
    struct Geometry {
        win::RECT strip, first_box, frame, count_box, message;
        win::RECT add, remove, explore, left, right;
    };
    const Geometry& Layout() const;
    win::RECT Shifted(const win::RECT& r) const;
    void HideOption() { option_.shown = false; }
    void AddFiles();
    void Invalidate() const;
    void PaintButton(win::HDC dc, const win::RECT& r, const char* label, bool active) const;
    void PaintThumbs(win::HDC dc) const;

    win::HWND parent_ = nullptr;
    bool created_ = false;
    int mode_ = MODE_NORMAL;
    win::POINT origin_{0, 0};
    int visible_ = pool::kVisibleThumbs;
    int maximum_ = pool::kMaxPictures;
    CUserCallback* callback_ = nullptr;
    std::vector<ImageEntry> entries_;
    int current_ = -1;
    int first_visible_ = 0;
    bool batch_open_ = false;
    int batch_index_ = 0;
    CImageOption option_;
    Prompts default_prompts_;
    Prompts* prompts_ = &default_prompts_;
};
