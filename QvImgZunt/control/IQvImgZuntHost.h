#pragma once

// What a host tells the editor control beside script: the page it serves, and, for hosts that
// show the member's questions themselves (and tests), where they go. Also the pool and the
// documents, for hosts that drive the editing model directly.

#include <QvImgZunt/pool/CImagePool.h>

#include <platform/com/Unknown.h>

#include <string>

class CEditorView;

class IQvImgZuntHost : public win::IUnknown {
public:
    // Script is served only for pages of the service's sites.
    virtual void SetPageUrl(const std::string& url) = 0;
    virtual void SetPrompts(CImagePool::Prompts* prompts) = 0;
    virtual CImagePool& Pool() = 0;
    virtual CEditorView& View() = 0;
    // The palette's merge box: all pictures composed into one sheet, or each on its own.
    virtual void SetMergedView(bool merged) = 0;

protected:
    ~IQvImgZuntHost() = default;
};
