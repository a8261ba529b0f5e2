// The skin scene for a person to watch in a desktop session: every button goes through hover,
// pressed and click, driven by injected input, with a pause between steps, and the program ends.
// Take screenshots meanwhile with `desktop screenshot`. Run with GDI+ started by this program.

#include "SkinScene.h"

#include <platform/base/Tick.h>
#include <platform/gdiplus/Gdiplus.h>
#include <platform/kernel/Sync.h>
#include <platform/user/Menu.h>
#include <platform/user/Injection.h>

#include <cstdio>

using namespace win;

namespace {

constexpr DWORD kStepPauseMs = 400;

void Pause()
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < kStepPauseMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Pump();
    }
}

// The arrow button's press runs its menu's loop on this thread, so the press and the choice
// are injected in one go, with the pause taken on the injecting thread.
bool ChooseFromArrowMenu(SkinScene& scene)
{
    POINT centre = SkinScene::Centre(scene.arrow);
    RECT button;
    GetWindowRect(scene.arrow, &button);
    POINT first{button.left - CPngArrowButton::kLeftMenuShift + 10,
                button.bottom + CPngArrowButton::kMenuDrop + kSceneItemHeight / 2};
    return Inject([&] {
        bool ok = desktop::MouseMove(centre) && desktop::MouseButton(WM_LBUTTONDOWN, centre);
        Sleep(kStepPauseMs);
        ok = ok && desktop::MouseMove(first);
        Sleep(kStepPauseMs);
        return ok && desktop::Click(first);
    });
}

bool Tour(SkinScene& scene)
{
    POINT away{kParentOrigin.x + 5, kParentOrigin.y + 5};
    for (CPngButton* button : scene.Buttons()) {
        if (button == &scene.arrow) {
            bool ok = ChooseFromArrowMenu(scene);
            std::printf("arrow button: %s, %zu commands so far\n", ok ? "chose from its menu" : "failed",
                        scene.commands.size());
            if (!ok)
                return false;
            continue;
        }
        POINT centre = SkinScene::Centre(*button);
        bool ok = Inject([&] { return desktop::MouseMove(centre); });
        Pause();
        ok = ok && Inject([&] { return desktop::MouseButton(WM_LBUTTONDOWN, centre); });
        Pause();
        ok = ok && Inject([&] { return desktop::MouseButton(WM_LBUTTONUP, centre); });
        Pause();
        ok = ok && Inject([&] { return desktop::MouseMove(away); });
        Pause();
        std::printf("button %u: %s, %zu commands so far\n", button->GetCommandId(), ok ? "clicked" : "failed",
                    scene.commands.size());
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

int main()
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input{};
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    int code = 1;
    {
        SkinScene scene;
        Pause();
        code = Tour(scene) ? 0 : 1;
    }
    Gdiplus::GdiplusShutdown(token);
    return code;
}
