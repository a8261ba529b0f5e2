/*
 * Maps effect and time indexes to their popup labels, giving an empty string for any index outside
 * the tables, and prepares the option popup for one picture: how many effects it offers and which
 * effect and time start selected.
 */
#include <QvImgZunt/pool/CImageOption.h>

#include <QvImgZunt/pool/PoolLimits.h>

namespace {

const char* const kEffects[pool::kEffectCount] = {"없음",     "점점 밝게", "점점 어둡게", "오른쪽으로",
                                                  "왼쪽으로", "올라오게",  "내려오게",    "마우스 오버"};
const char* const kTimes[pool::kTimeCount] = {"0.5 초", "1.0 초", "1.5 초", "2.0 초", "3.0 초", "4.0 초"};

} // namespace

const char* CImageOption::EffectText(int i) { return i >= 0 && i < pool::kEffectCount ? kEffects[i] : ""; }
const char* CImageOption::TimeText(int i) { return i >= 0 && i < pool::kTimeCount ? kTimes[i] : ""; }

void CImageOption::FillEffectCombo(int pool_count, int effect, int time)
{
    // Only a pool of exactly two pictures offers the table's last effect; any other count drops
    // it.
    effect_items = pool_count == 2 ? pool::kEffectCount : pool::kEffectCount - 1;
    // A stored effect outside the offered range shows as index 0; a time outside the table shows
    // as index 1.
    effect_selection = effect >= 0 && effect < effect_items ? effect : 0;
    time_selection = time >= 0 && time < pool::kTimeCount ? time : 1;
}
