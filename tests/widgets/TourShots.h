// The screenshots of the gallery's tour script (scripts/gallery_tour.kxs),
// for the tests that run it on the host board and on the emulated one.
#ifndef KEX_TESTS_WIDGETS_TOURSHOTS_H
#define KEX_TESTS_WIDGETS_TOURSHOTS_H

namespace kextest {

// Each screenshot with the reference it must equal: a picture of its own in
// golden/tour/, or, where the tour reaches a state that the gallery's golden
// test (gallery_golden_test.cpp) already draws, that test's picture, and where
// it comes back to a state it showed before, the earlier shot's.
struct TourShot {
    const char* Name;
    const char* Reference;  // under golden/; null: tour/<Name>
};
inline const TourShot kTourShots[] = {
    {"01_buttons", "gallery_buttons"},
    {"02_buttons_pressed", nullptr},
    {"03_text_scrolled", "gallery_text_scrolled"},
    {"04_scrolled", nullptr},
    {"05_menu_open", "gallery_menus_open"},
    {"06_menu_chosen", nullptr},
    {"07_system_menu", nullptr},
    {"08_minimised", nullptr},
    {"09_restored", "tour/06_menu_chosen"},
    {"10_dialog_apply", nullptr},
    {"11_dialog_closed", nullptr},
    {"12_motion_midway", "gallery_motion_midway"},
    {"13_motion_done", "gallery_motion_done"},
    {"14_motion_leaving", nullptr},
    {"15_motion_gone", nullptr},
    {"16_slider", "gallery_slider_moved"},
    {"17_list", "gallery_list_scrolled"},
};

}  // namespace kextest

#endif  // KEX_TESTS_WIDGETS_TOURSHOTS_H
