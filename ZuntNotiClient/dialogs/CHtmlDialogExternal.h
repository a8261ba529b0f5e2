#pragma once

// window.external of a CMyHtmlDialog: its dispatch map, in the order the pages know it. Texts
// arrive as 8-bit strings, numbers as 32-bit integers; nothing is returned. The object is
// reference counted, as the page holds it too; once its dialog is gone (Detach) every call does
// nothing.

#include <platform/com/DispatchTable.h>
#include <platform/com/DispatchUnknown.h>

class CMyHtmlDialog;

class CHtmlDialogExternal final : public win::DispatchUnknown<win::DispatchObject<CHtmlDialogExternal>> {
public:
    explicit CHtmlDialogExternal(CMyHtmlDialog* dialog) : m_dialog(dialog) {}

    void Detach() { m_dialog = nullptr; }
    static const win::DispatchTable<CHtmlDialogExternal>& Table();

private:
    ~CHtmlDialogExternal() override = default;
    CMyHtmlDialog* m_dialog;
};
