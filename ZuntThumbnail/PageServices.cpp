/*
 * Serves element pictures and cache files by finding, at each call, the browser that owns the
 * control's parent window. Both methods report failure when no control window is set or that
 * window is gone.
 */
#include <ZuntThumbnail/PageServices.h>

#include <platform/user/User.h>
#include <platform/web/CacheFile.h>
#include <platform/web/WebBrowser.h>
#include <platform/web/WebPicture.h>

namespace zunt {

namespace {

win::WebBrowser* PageOf(win::HWND control)
{
    // IsWindow screens out a handle whose window was destroyed before its parent is asked for.
    return control && win::IsWindow(control) ? win::WebBrowser::FromWindow(win::GetParent(control)) : nullptr;
}

} // namespace

bool PageServices::Snapshot(win::IDispatch* element, ElementPicture& picture)
{
    win::WebBrowser* page = PageOf(control_);
    win::WebPicture shot;
    if (!page || win::CaptureElementObject(page, element, &shot) != win::S_OK)
        return false;
    picture.width = shot.width;
    picture.height = shot.height;
    picture.pixels.assign(shot.pixels.begin(), shot.pixels.end());
    return true;
}

bool PageServices::FindEntry(const std::string& url, std::string& local_file)
{
    win::WebBrowser* page = PageOf(control_);
    return page && win::GetCacheFileForUrl(page, url, &local_file) == win::S_OK;
}

} // namespace zunt
