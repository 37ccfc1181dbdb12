// What the gallery tells the monkey: its page buttons along the bottom edge
// and a few controls of the pages.
#include "board/frontend/session.h"
#include "gallery/gallery.h"

namespace {

kexsim::ProgramProbe MakeProbe()
{
    kexsim::ProgramProbe Probe;
    for (KEXINT i = 0; i < GALLERY_PAGES; i++) {
        Probe.hot_spots.push_back({3 + i * GALLERY_NAV_PITCH + GALLERY_NAV_PITCH / 2, 253});
    }
    // The repeating button, a check box, a scroll arrow, a text box's arrow,
    // a slider's track, a row of the list.
    for (const auto& Spot : {std::pair<int, int>{80, 205}, {50, 95}, {461, 218}, {301, 201}, {285, 217},
                             {150, 145}, {100, 120}}) {
        Probe.hot_spots.push_back(Spot);
    }
    return Probe;
}

}  // namespace

const kexsim::ProgramProbe* GalleryProbe()
{
    static const kexsim::ProgramProbe Probe = MakeProbe();
    return &Probe;
}
