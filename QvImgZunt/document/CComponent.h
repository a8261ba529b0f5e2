#pragma once

// Something the member places on a picture: a sticker, a text box, a balloon. Rectangles are in
// picture pixels, relative to the picture's top-left corner, so a component goes wherever its
// picture goes; drawing adds where the picture lies in the context.

#include <platform/base/Types.h>

#include <memory>
#include <string>

class CComponent;
class IDocumentHost;

enum HitKind : int { HIT_MOVE = 0, HIT_RESIZE = 1, HIT_TEXT = 2 };

struct HitRecord {
    CComponent* component = nullptr;
    int kind = HIT_MOVE;
    int handle = 0; // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
};

class CComponent {
public:
    virtual ~CComponent() = default;
    virtual std::unique_ptr<CComponent> Clone() const { return nullptr; }
    virtual void SetRect(const win::RECT& r) = 0;
    virtual void Offset(int dx, int dy) = 0;
    virtual void DrawFrame(win::HDC dc, win::POINT origin);
    virtual void DrawContent(win::HDC dc, win::POINT origin) = 0;
    virtual bool HitTest(int x, int y, HitRecord& hit) = 0;
    virtual win::RECT GetRect() const = 0;
    virtual bool Undo() { return false; }
    virtual bool Redo() { return false; }
    virtual void Show();
    virtual void Hide();
    virtual void SetFocus(bool) {}
    virtual void OnClick(int, int) {}
    virtual bool GetComponentFlag() const { return false; }
    virtual bool IsEditable() const { return false; }
    virtual std::string GetTypeName() const = 0;

    bool HitTestHandles(int x, int y, HitRecord& hit);
    // Handle 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right of r, right and bottom
    // exclusive: the pixels drawn and the pixels hit.
    static win::RECT HandleRect(const win::RECT& r, int handle);
    void SetHost(IDocumentHost* host) { host_ = host; }

    bool deselected_ = false;
    bool resizable_ = true;

protected:
    void Invalidate() const;
    // The four handle squares at the corners of `around` (component coordinates, moved by origin).
    static void DrawHandles(win::HDC dc, win::POINT origin, const win::RECT& around);
    IDocumentHost* host_ = nullptr;
};

using ComponentPtr = std::shared_ptr<CComponent>;
