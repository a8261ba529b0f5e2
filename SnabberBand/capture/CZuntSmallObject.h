#pragma once

// The scrap-contents object (ProgID SnabberBand.ZuntSmallObject), created by the notifier's
// context-menu page in the browser's process: ScrapContents (DISPID 1) hands the selection or
// element that page took to the notifier as a scrap, like a capture window but with no sender
// window and nothing kept pending.

#include <platform/com/DispatchTable.h>

#include <string>

namespace zunt {

class CZuntSmallObject final : public win::DispatchObject<CZuntSmallObject> {
public:
    static win::HRESULT Create(win::REFIID iid, void** object);
    static long LiveCount();
    static const win::DispatchTable<CZuntSmallObject>& Table();
    // IZuntSmallObject as the type library describes it.
    static win::HRESULT TypeInfo(win::ITypeInfo** info);

    win::HRESULT QueryInterface(win::REFIID iid, void** object) override;
    win::ULONG AddRef() override { return ++m_refs; }
    win::ULONG Release() override;

    // S_OK, or S_FALSE when the notifier is missing and the not-installed message was shown.
    win::HRESULT ScrapContents(const std::string& title, const std::string& style, const std::string& contents,
                               const std::string& location);

private:
    CZuntSmallObject();
    ~CZuntSmallObject();

    win::ULONG m_refs = 1;
};

} // namespace zunt
