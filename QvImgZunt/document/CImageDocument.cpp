/*
 * Ties one picture's image layer, paint overlay, placed components and command stack to a host
 * that is never null, because a null host is replaced by one shared do-nothing host. Load builds
 * and renders the image layer first, then sizes the paint layer from that rendered display so the
 * overlay matches the framed picture. Components get the current host when they are added and
 * again on SetHost. Undo and redo first offer the selected component its own history, then walk
 * the command stack, taking a run of commands that continue the previous one as one step.
 */
#include <QvImgZunt/document/CImageDocument.h>

#include <QvImgZunt/document/IDocumentHost.h>

#include <algorithm>

using namespace win;

namespace {

// One function-local static instance serves every document without a host, so host_ can always be
// dereferenced.
NullDocumentHost& Unseen()
{
    static NullDocumentHost host;
    return host;
}

} // namespace

POINT NullDocumentHost::DocumentOrigin(const CImageDocument& document) { return document.Origin(); }

CImageDocument::CImageDocument(std::string path, std::unique_ptr<CImageLayer> image,
                               std::unique_ptr<CPaintLayer> paint, IDocumentHost* host)
    : path_(std::move(path)), image_(std::move(image)), paint_(std::move(paint)), host_(host ? host : &Unseen())
{
}

// Commands go before the components they may hold, and those before the layers.
CImageDocument::~CImageDocument()
{
    commands_.Clear();
    components_.clear();
    stamp_.reset();
}

std::unique_ptr<CImageDocument> CImageDocument::Load(const std::string& path, int size_bound, CFrame* frame,
                                                     IDocumentHost* host, SIZE* file_size)
{
    auto image = std::make_unique<CImageLayer>();
    if (!image->Load(path.c_str(), size_bound, frame, file_size))
        return nullptr;
    // The overlay takes the display's size, frame included, not the size of the source file.
    auto paint = std::make_unique<CPaintLayer>(nullptr, image->Display().Width(), image->Display().Height(), frame);
    if (paint->Surface().IsEmpty())
        return nullptr;
    // The paint rectangle starts as the picture area inside the frame.
    paint->SetRect(image->PictureRect());
    return std::make_unique<CImageDocument>(path, std::move(image), std::move(paint), host);
}

void CImageDocument::SetHost(IDocumentHost* host)
{
    host_ = host ? host : &Unseen();
    for (const ComponentPtr& c : components_)
        c->SetHost(host_);
}

RECT CImageDocument::GetImageRect() const
{
    return {origin_.x, origin_.y, origin_.x + GetImageWidth(), origin_.y + GetImageHeight()};
}

// Components are placed relative to the picture, so they follow it without being touched.
void CImageDocument::SetOrigin(int x, int y) { origin_ = {x, y}; }

// Advances before returning, so on a large picture the first call gives (30, 30). When the old
// position comes within 90 pixels of the right or bottom edge, it returns to (20, 20) instead: on
// a picture 100 wide, 100 < 20 + 90, so the first call already gives (20, 20).
POINT CImageDocument::NextInsertPosition()
{
    const POINT at = next_insert_;
    next_insert_ = {at.x + 10, at.y + 10};
    if (GetImageWidth() < at.x + 90 || GetImageHeight() < at.y + 90)
        next_insert_ = {20, 20};
    return next_insert_;
}

void CImageDocument::AddComponent(const ComponentPtr& component)
{
    component->SetHost(host_);
    components_.push_back(component);
    component->Show();
    host_->Select(component.get());
}

// Hides the component and clears the selection even when the component was not in the list.
void CImageDocument::RemoveComponent(const ComponentPtr& component)
{
    const auto it = std::find(components_.begin(), components_.end(), component);
    if (it != components_.end())
        components_.erase(it);
    component->Hide();
    host_->Select(nullptr);
}

void CImageDocument::Execute(std::unique_ptr<CQvCommand> command)
{
    if (!command)
        return;
    command->Do();
    commands_.Push(std::move(command));
}

bool CImageDocument::Undo(CComponent* selected)
{
    if (selected && selected->Undo())
        return true;
    CQvCommand* command = commands_.PopUndo();
    if (!command) {
        host_->Beep();
        return false;
    }
    // Each popped command is undone. The walk goes on only while the command just undone continues
    // its predecessor, so a chained action comes back whole.
    for (;;) {
        command->Undo();
        if (!command->ContinuesPrevious() || !(command = commands_.PopUndo()))
            return true;
    }
}

bool CImageDocument::Redo(CComponent* selected)
{
    if (selected && selected->Redo())
        return true;
    CQvCommand* command = commands_.PopRedo();
    if (!command) {
        host_->Beep();
        return false;
    }
    command->Do();
    // After the first command is redone, each following redo entry that continues its predecessor
    // is done as well.
    while (commands_.PeekRedo() && commands_.PeekRedo()->ContinuesPrevious())
        commands_.PopRedo()->Do();
    return true;
}
