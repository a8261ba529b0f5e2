/*
 * Keeps the member's pictures as an ordered vector of entries, with a selected index and the index
 * of the first thumbnail in view, and turns clicks, commands and move requests into changes of
 * that vector. Create must run first, since hit tests, commands and painting do nothing until it
 * has. Each change that adds, removes or selects an entry is reported to the callback when one is
 * set, and each visible change invalidates only the strip's rectangle on the parent. Prompts
 * stands between the pool and message boxes, the file dialog and the explorer, so callers can
 * replace them. Flash mode adds a per-picture popup whose effect and time are stored in the entry
 * on apply.
 */
#include <QvImgZunt/pool/CImagePool.h>

#include <QvImgZunt/document/PicturePath.h>

#include <platform/gdi/Gdi.h>
#include <platform/kernel/Process.h>
#include <platform/user/Controls.h>
#include <platform/user/Dialog.h>
#include <platform/user/User.h>

#include <algorithm>
#include <cstdio>

using namespace win;

namespace {

const char kCaption[] = "Image Tool";

// Builds a RECT from a corner and a size; Box(115, 58, 12, 13) spans x 115 to 127 and y 58 to 71.
RECT Box(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// Geometry of the Direct layout and of the others, relative to the pool's origin.
struct PoolGeometry {
    // The field order must match CImagePool::Geometry, since Layout reads these constants through
    // that type.
    RECT strip, first_box, frame, count_box, message, add, remove, explore, left, right;
};
constexpr PoolGeometry kDirect{{0, 0, 644, 127}, {32, 56, 110, 109}, {21, 49, 534, 116}, {560, 98, 580, 115},
                               {12, 11, 505, 38}, {558, 49, 594, 69}, {597, 49, 633, 69}, {558, 72, 633, 92},
                               {11, 49, 21, 116},  {534, 49, 544, 116}};
constexpr PoolGeometry kOther{{0, 0, 647, 106}, {32, 18, 110, 71}, {21, 11, 534, 78}, {560, 60, 580, 77},
                              {12, 86, 363, 97}, {558, 11, 594, 31}, {597, 11, 633, 31}, {558, 34, 633, 54},
                              {11, 11, 21, 78},  {534, 11, 544, 78}};

// Right and bottom edges are exclusive, so adjacent rectangles never both claim a point.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

std::string BasePath(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    // Only the last dot counts: "a.b.jpg" gives "a.b", and a path without a dot is returned whole.
    return dot == std::string::npos ? path : path.substr(0, dot);
}




} // namespace

int CImagePool::Prompts::Message(HWND owner, const char* text, UINT type) { return MessageBox(owner, text, kCaption, type); }

int CImagePool::Prompts::CaptionedMessage(HWND owner, const char* text, const char* caption, UINT type)
{
    return MessageBox(owner, text, caption, type);
}

bool CImagePool::Prompts::ChooseFiles(HWND owner, std::vector<std::string>& paths) { return ChooseImageFiles(owner, paths); }

void CImagePool::Prompts::Explore(HWND owner) { ShellExecute(owner, "explore", "c:\\", nullptr, nullptr, SW_SHOWNORMAL); }

CImagePool::CImagePool() = default;

CImagePool::~CImagePool()
{
    // Each entry is reported as freed while it still exists, before the vector is cleared.
    for (ImageEntry& e : entries_)
        if (callback_)
            callback_->OnImageFreed(e);
    entries_.clear();
}

void CImagePool::Create(HWND parent, int mode, int x, int y, int visible, int maximum, CUserCallback* callback)
{
    parent_ = parent;
    mode_ = mode;
    origin_ = {x, y};
    // Visible slots and the picture limit are clamped to at least one and to the pool's constants
    // at most.
    visible_ = std::clamp(visible, 1, pool::kVisibleThumbs);
    maximum_ = std::clamp(maximum, 1, pool::kMaxPictures);
    callback_ = callback;
    current_ = -1;
    first_visible_ = 0;
    batch_open_ = false;
    batch_index_ = 0;
    created_ = true;
}

const CImagePool::Geometry& CImagePool::Layout() const
{
    static_assert(sizeof(Geometry) == sizeof(PoolGeometry));
    // The assert keeps the private Geometry the same size as PoolGeometry, whose ten rectangles it
    // reads in the same order; Direct mode gets its own layout and every other mode shares one.
    return *reinterpret_cast<const Geometry*>(mode_ == MODE_DIRECT ? &kDirect : &kOther);
}

RECT CImagePool::Shifted(const RECT& r) const
{
    return {r.left + origin_.x, r.top + origin_.y, r.right + origin_.x, r.bottom + origin_.y};
}

RECT CImagePool::StripRect() const { return Shifted(Layout().strip); }

void CImagePool::Invalidate() const
{
    // Simple mode draws no strip, so nothing is invalidated; without a parent there is nothing to
    // invalidate.
    if (parent_ && mode_ != MODE_SIMPLE) {
        const RECT r = StripRect();
        InvalidateRect(parent_, &r, TRUE);
    }
}

void CImagePool::SetMode(int mode)
{
    mode_ = mode;
    // Entering Flash mode resets each entry to effect 0 and time index 1, which GetDuration maps
    // to 1.0 seconds.
    if (mode == MODE_FLASH)
        for (ImageEntry& e : entries_) {
            e.effect = 0;
            e.time = 1;
        }
    HideOption();
    Invalidate();
}

int CImagePool::AddPicture(const std::string& path)
{
    HideOption();
    if (GetCount() >= maximum_)
        return ADD_FULL;
    auto picture = std::make_unique<ImageSurface>();
    const std::string file = PictureFileForLoading(path);
    // The thumbnail needs only an eighth of a camera's photo; the document decodes it whole.
    if (file.empty() || picture->LoadFileAtLeast(file.c_str(), pool::kThumbWidth, pool::kThumbHeight) != 0)
        return ADD_UNREADABLE;
    ImageEntry entry;
    entry.path = path;
    entry.base_path = BasePath(path);
    // In Simple mode, or when the thumbnail cannot be made, the entry keeps no thumbnail and
    // painting skips it.
    if (mode_ != MODE_SIMPLE && picture->MakeThumbnail(pool::kThumbWidth, pool::kThumbHeight, 0xFFFFFFFF, false))
        entry.thumbnail = std::move(picture);
    entries_.push_back(std::move(entry));
    current_ = GetCount() - 1;
    // Scrolls so the new picture is the last slot in view: with 5 visible and current 6, the first
    // visible becomes 2, showing 2 to 6.
    first_visible_ = visible_ - 1 < current_ ? current_ - visible_ + 1 : 0;
    if (callback_) {
        // The callbacks run in order: added, then selected, then the new count.
        callback_->OnImageAdded(entries_.back());
        callback_->OnImageSelected(&entries_[static_cast<std::size_t>(current_)]);
        callback_->OnImageCountChanged(GetCount());
    }
    Invalidate();
    return ADD_OK;
}

void CImagePool::DeleteCurrent()
{
    HideOption();
    if (current_ < 0 || current_ >= GetCount())
        return;
    if (callback_)
        callback_->OnImageRemoved(entries_[static_cast<std::size_t>(current_)]);
    entries_.erase(entries_.begin() + current_);
    // Removing the last entry moves the selection back one: with 3 entries and current 2, current
    // becomes 1; an emptied pool selects -1.
    if (current_ == GetCount())
        current_--;
    if (entries_.empty())
        current_ = -1;
    if (current_ < first_visible_)
        first_visible_ = std::max(current_ - visible_, 0);
    if (callback_) {
        callback_->OnImageSelected(GetSelectedItem());
        callback_->OnImageCountChanged(GetCount());
    }
    Invalidate();
}

int CImagePool::HitTestThumb(POINT p) const
{
    if (!created_ || mode_ == MODE_SIMPLE)
        return -1;
    const RECT box = Shifted(Layout().first_box);
    // Only slots that hold a picture are tested, so empty slots at the end of the strip never hit.
    const int slots = std::min(visible_, GetCount() - first_visible_);
    for (int i = 0; i < slots; i++) {
        const RECT r{box.left + i * pool::kThumbStep, box.top, box.right + i * pool::kThumbStep, box.bottom};
        if (Inside(r, p))
            return first_visible_ + i;
    }
    return -1;
}

int CImagePool::HitTestButton(POINT p) const
{
    if (!created_ || mode_ == MODE_SIMPLE)
        return 0;
    const Geometry& g = Layout();
    const std::pair<RECT, int> buttons[] = {{g.add, IDC_POOL_ADD},     {g.remove, IDC_POOL_DELETE},
                                            {g.explore, IDC_POOL_EXPLORE}, {g.left, IDC_POOL_SCROLL_LEFT},
                                            {g.right, IDC_POOL_SCROLL_RIGHT}};
    for (const auto& [r, id] : buttons)
        if (Inside(Shifted(r), p))
            return id;
    // The option button boxes match those OnPaint draws for each slot.
    for (int i = 0; i < visible_; i++)
        if (IsOptionButtonShown(i) && Inside(Shifted(Box(115 + i * pool::kThumbStep, 58, 12, 13)), p))
            return IDC_POOL_OPTION_FIRST + i;
    // The popup's place is already shifted by the origin, so its apply box is tested unshifted.
    if (option_.shown && Inside(Box(option_.place.left + 95, option_.place.top + 54, 35, 18), p))
        return IDC_POOL_OPTION_APPLY;
    return 0;
}

bool CImagePool::IsOptionButtonShown(int slot) const
{
    return mode_ == MODE_FLASH && first_visible_ + slot < GetCount();
}

void CImagePool::SetHotItem(int index)
{
    // An unchanged index returns early, so callers that must force a repaint clear current_ first.
    if (index == current_)
        return;
    // Unlike SetCurrent, this neither tells the callback nor scrolls the strip.
    current_ = index;
    Invalidate();
}

void CImagePool::SwapPictures(int a, int b)
{
    if (a == b || a < 0 || b < 0 || a >= GetCount() || b >= GetCount())
        return;
    std::swap(entries_[static_cast<std::size_t>(a)], entries_[static_cast<std::size_t>(b)]);
    SetHotItem(b);
    Invalidate();
}

ImageEntry* CImagePool::GetSelectedItem()
{
    return current_ >= 0 && current_ < GetCount() ? &entries_[static_cast<std::size_t>(current_)] : nullptr;
}

CImageDocument* CImagePool::GetDocument(int index) const
{
    return index >= 0 && index < GetCount() ? entries_[static_cast<std::size_t>(index)].document.get() : nullptr;
}

double CImagePool::GetDuration(int index) const
{
    // The table parallels the time labels in CImageOption; an unknown entry or time gives 1.0
    // seconds.
    static const double kSeconds[pool::kTimeCount] = {0.5, 1.0, 1.5, 2.0, 3.0, 4.0};
    if (index < 0 || index >= GetCount())
        return 1.0;
    const int t = entries_[static_cast<std::size_t>(index)].time;
    return t >= 0 && t < pool::kTimeCount ? kSeconds[t] : 1.0;
}

void CImagePool::SetCurrent(int index)
{
    if (index == current_ || index < 0 || index >= GetCount())
        return;
    current_ = index;
    if (callback_)
        callback_->OnImageSelected(&entries_[static_cast<std::size_t>(index)]);
    // Pages the strip so the selection falls in view: with 5 visible, selecting 7 shows 5 to 9.
    first_visible_ = current_ - current_ % visible_;
    Invalidate();
}

bool CImagePool::MovePicture(const CImageDocument* document, int kind)
{
    HideOption();
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const ImageEntry& e) { return e.document.get() == document; });
    // A null document is refused even when an entry has a null document.
    if (!document || it == entries_.end())
        return false;
    const int at = static_cast<int>(it - entries_.begin()), last = GetCount() - 1;
    int to = at;
    // Kind 0 rotates the picture to the end, 1 moves it one later, 2 one earlier and 3 rotates it
    // to the front; a move past either end, or any other kind, changes nothing and returns false.
    if (kind == 0 && at < last) {
        std::rotate(it, it + 1, entries_.end());
        to = last;
    } else if (kind == 1 && at < last) {
        std::swap(entries_[static_cast<std::size_t>(at)], entries_[static_cast<std::size_t>(at + 1)]);
        to = at + 1;
    } else if (kind == 2 && at > 0) {
        std::swap(entries_[static_cast<std::size_t>(at)], entries_[static_cast<std::size_t>(at - 1)]);
        to = at - 1;
    } else if (kind == 3 && at > 0) {
        std::rotate(entries_.begin(), it, it + 1);
        to = 0;
    } else {
        return false;
    }
    // Cleared so SetHotItem cannot return early when the picture stays at the same index.
    current_ = -1;
    SetHotItem(to);
    return true;
}

void CImagePool::ApplyOption(int effect, int time)
{
    if (option_.entry >= 0 && option_.entry < GetCount()) {
        ImageEntry& e = entries_[static_cast<std::size_t>(option_.entry)];
        // The effect is limited to the items the popup offered when it was filled.
        e.effect = std::clamp(effect, 0, option_.effect_items - 1);
        e.time = std::clamp(time, 0, pool::kTimeCount - 1);
    }
    HideOption();
    Invalidate();
}

// Every chosen file is tried in order; the member hears of the first that cannot be read, and
// once of the limit when it leaves some out.
void CImagePool::AddFiles()
{
    std::vector<std::string> paths;
    if (!prompts_->ChooseFiles(parent_, paths) || paths.empty())
        return;
    const int old_count = GetCount();
    // The batch flag and index are set for the duration of the loop and are not cleared here.
    batch_open_ = paths.size() > 1;
    for (std::size_t k = 0; k < paths.size(); k++) {
        batch_index_ = static_cast<int>(k);
        const int result = AddPicture(paths[k]);
        if (result == ADD_UNREADABLE)
            prompts_->Message(parent_, "이미지 파일을 불러올 수 없습니다.", MB_OK | MB_ICONINFORMATION);
        if (result == ADD_FULL) {
            // Reaching the limit stops the loop, so the remaining files are never tried.
            prompts_->Message(parent_, "이미지는 10장까지 불러올 수 있습니다.", MB_OK | MB_ICONINFORMATION);
            break;
        }
    }
    if (GetCount() > old_count) {
        // AddPicture left the last added picture selected; clearing current_ lets SetCurrent
        // select the first new one, report it and page it into view.
        current_ = -1;
        SetCurrent(old_count);
    }
}

bool CImagePool::OnCommand(int id, int code)
{
    if (!created_ || mode_ == MODE_SIMPLE)
        return false;
    switch (id) {
    case IDC_POOL_SCROLL_LEFT:
    case IDC_POOL_SCROLL_RIGHT:
        // Scrolling right needs a selection and a hidden picture beyond the last slot; each press
        // moves one slot.
        if (id == IDC_POOL_SCROLL_LEFT && first_visible_ >= 1)
            first_visible_--;
        else if (id == IDC_POOL_SCROLL_RIGHT && current_ >= 0 && first_visible_ + visible_ < GetCount())
            first_visible_++;
        Invalidate();
        return true;
    case IDC_POOL_ADD:
        AddFiles();
        return true;
    case IDC_POOL_DELETE:
        // Deletion asks first and acts only on a yes answer.
        if (current_ >= 0 && prompts_->Message(parent_, "이미지를 삭제하시겠습니까?", MB_YESNO | MB_ICONQUESTION) == IDYES)
            DeleteCurrent();
        return true;
    case IDC_POOL_EXPLORE:
        prompts_->Explore(parent_);
        return true;
    case IDC_POOL_OPTION_APPLY:
        if (code == 0 && option_.shown)
            ApplyOption(option_.effect_selection, option_.time_selection);
        // A code of 0 applies the popup's selections; the command is claimed while the popup is
        // open or for code 0.
        return option_.shown || code == 0;
    }
    if (mode_ == MODE_FLASH && id >= IDC_POOL_OPTION_FIRST && id < IDC_POOL_OPTION_FIRST + visible_) {
        const int slot = id - IDC_POOL_OPTION_FIRST, entry = first_visible_ + slot;
        // A second press on the same picture's button closes its popup; a press for another
        // picture moves it there.
        if (option_.shown && option_.entry == entry) {
            HideOption();
        } else if (entry < GetCount()) {
            option_.entry = entry;
            // The popup sits beside the pressed slot, 100 pixels further right for each slot.
            option_.place = Shifted({128 + 100 * slot, 78, 267 + 100 * slot, 158});
            const ImageEntry& e = entries_[static_cast<std::size_t>(entry)];
            option_.FillEffectCombo(GetCount(), e.effect, e.time);
            option_.shown = true;
        }
        Invalidate();
        return false; // the palette sees the option buttons too
    }
    return false;
}
