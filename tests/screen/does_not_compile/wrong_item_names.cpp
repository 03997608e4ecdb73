// Each WRONG_NAME case must fail to compile with the message of the broken rule; the build
// runs them as tests (see ../CMakeLists.txt). Without WRONG_NAME the file compiles.

#include "screen/item_id.h"

namespace talveron::screen {

constexpr ScreenItem kItems[] = {
    text_run(1, 1, "Name:").named("label"),
    display_field(1, 7, 10).named("name"),
    display_field(2, 7, 10).named("twice"),
    display_field(3, 7, 10).named("twice"),
    marker(4, 1).named("gate"),
};
constexpr ScreenDef kScreen = window(5, 20, 1, 1, 0x07, kItems);

#if WRONG_NAME == 1
constexpr ItemId kWrong = item_id(kScreen, "nmae");
#elif WRONG_NAME == 2
constexpr ItemId kWrong = item_id(kScreen, "twice");
#elif WRONG_NAME == 3
constexpr ItemId kWrong = text_field(kScreen, "label");
#elif WRONG_NAME == 4
constexpr int kWrong = field_number(kScreen, "name");
#else
constexpr ItemId kRight = text_field(kScreen, "name");
constexpr int kRightField = field_number(kScreen, "gate");
#endif

}  // namespace talveron::screen
