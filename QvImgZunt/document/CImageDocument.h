#pragma once

// One picture of the pool being edited: its two layers, the components placed on it, its undo
// stack and its place in the merged sheet. The document owns all of them.

#include <QvImgZunt/document/CCommandStack.h>
#include <QvImgZunt/document/CComponent.h>
#include <QvImgZunt/document/CImageLayer.h>
#include <QvImgZunt/document/CPaintLayer.h>

#include <platform/base/Types.h>

#include <memory>
#include <string>
#include <vector>

class IDocumentHost;

class CImageDocument {
public:
    CImageDocument(std::string path, std::unique_ptr<CImageLayer> image, std::unique_ptr<CPaintLayer> paint,
                   IDocumentHost* host);
    ~CImageDocument();
    CImageDocument(const CImageDocument&) = delete;
    CImageDocument& operator=(const CImageDocument&) = delete;

    // A document for a picture file, framed with the frame given; none when it does not decode.
    static std::unique_ptr<CImageDocument> Load(const std::string& path, int size_bound, CFrame* frame,
                                                IDocumentHost* host, win::SIZE* file_size = nullptr);

    win::RECT GetImageRect() const;
    int GetImageWidth() const { return image_->Display().Width(); }
    int GetImageHeight() const { return image_->Display().Height(); }
    void SetOrigin(int x, int y);
    void ResetOrigin(int x, int y) { origin_ = {x, y}; }
    win::POINT Origin() const { return origin_; }
    win::POINT NextInsertPosition();
    void DeleteStamp() { stamp_.reset(); }

    void AddComponent(const ComponentPtr& component);
    void RemoveComponent(const ComponentPtr& component);
    // Makes the command, does it and keeps it for undo.
    void Execute(std::unique_ptr<CQvCommand> command);
    // A selected component's own undo (typing in a text box) comes first; false with a beep when
    // there is nothing to undo.
    bool Undo(CComponent* selected = nullptr);
    bool Redo(CComponent* selected = nullptr);

    const std::string& Path() const { return path_; }
    CImageLayer& Image() { return *image_; }
    CPaintLayer& Paint() { return *paint_; }
    const std::vector<ComponentPtr>& Components() const { return components_; }
    CCommandStack& Commands() { return commands_; }
    std::unique_ptr<CComponent>& Stamp() { return stamp_; }
    IDocumentHost& Host() { return *host_; }
    void SetHost(IDocumentHost* host);

private:
    std::string path_;
    std::unique_ptr<CImageLayer> image_;
    std::unique_ptr<CPaintLayer> paint_;
    std::vector<ComponentPtr> components_;
    CCommandStack commands_;
    win::POINT origin_{0, 0};
    win::POINT next_insert_{20, 20};
    std::unique_ptr<CComponent> stamp_;
    IDocumentHost* host_;
};
