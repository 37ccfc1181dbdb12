// A sequence of uses of the public API of the thing tree, read from bytes and
// played on the host board's virtual-time kernel: windows, decorated windows
// and dialogs (modal in the GUI task and in another task), icons, buttons
// (auto-repeat, check box, radio), text boxes with automatic bars, menus
// with submenus and transitions are made, and pen input, timer ticks,
// Destroy, Remove, Hide, minimise, restore, full queues, resource installs
// and reloads with both flags and language changes come in between. After
// every step the screen is drawn as the loop would and compared with a full
// redraw of the same tree; under the address sanitizer every shown thing
// thus draws without touching freed memory. Shared by the fuzz target and
// the replay test of its corpus; RunSequence answers the first fault found,
// or "" when there is none.
//
// The tasks, from the most urgent: "gui" (the framework and its message
// loop; a director thing out of the tree performs the operations), "modal"
// (runs a dialog's modal loop on request), "driver" (reads the bytes and
// feeds the GUI task). A post of the driver makes the GUI task run at once,
// so every step is finished, and every task waits, when the driver goes on.
// At the end everything is destroyed and every task ends by itself; a task
// that does not is a finding.
#ifndef KEX_FUZZ_THINGS_KEXTHINGSSEQUENCE_H
#define KEX_FUZZ_THINGS_KEXTHINGSSEQUENCE_H

#include <stdint.h>

#include <string>
#include <type_traits>
#include <vector>

#include "core/kex.h"
#include "fuzz/things/KexThingsFiles.h"
#include "board/kernel.h"
#include "tests/core/KexMemScreen.h"
#include "widgets/KexBitmapButton.h"
#include "widgets/KexDecoratedWindow.h"
#include "widgets/KexDialog.h"
#include "widgets/KexIconButton.h"
#include "widgets/KexListBox.h"
#include "widgets/KexMenu.h"
#include "widgets/KexSlider.h"
#include "widgets/KexTextBox.h"
#include "widgets/KexTextButton.h"
#include "widgets/KexTitle.h"
#include "widgets/KexTransition.h"

namespace kexthings {

// Messages of the driver to the director.
const KEXUSHORT OP_PERFORM = FIRST_USER_MESSAGE + 0x100;  // the next operation of the bytes
const KEXUSHORT OP_FINISH = FIRST_USER_MESSAGE + 0x101;   // destroy everything
const KEXUSHORT OP_FILLER = FIRST_USER_MESSAGE + 0x102;   // takes room in the queue, does nothing

// Deepest nesting of modal loops that the GUI task runs inside operations.
const int kMaxModalDepth = 2;

// The screen of a run: a quarter of the panel's, so that the two pictures
// drawn after every step cost little; everything is placed on it.
const KEXINT kWidth = 240;
const KEXINT kHeight = 136;

// Everything a run shares between its tasks.
struct Run {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t At = 0;
    kextest::MemScreen* Screen = nullptr;
    KexThing* Director = nullptr;
    // Things the run made: the ones that are out of the tree (taken out by
    // an operation, or gone by themselves: a pop-up that closed, a window
    // that an exit transition detached) may be added again, and are
    // deleted at the end, as their application would.
    std::vector<KexWeak<KexThing>> Detached;
    int Depth = 0;
    int Filling = 0;
    bool GuiDone = false;
    bool Stop = false;
    // The modal task: a request, and whether it runs a loop now.
    LWSEM_STRUCT ModalSem;
    bool ModalWanted = false;
    bool ModalBusy = false;
    KexWeak<KexThing> ModalParent;
    uint8_t ModalFlags = 0;
    std::string Fault;
    int Steps = 0;

    uint8_t Byte() { return At < Size ? Data[At++] : 0; }
    bool More() const { return At < Size && Fault.empty(); }
    void Fail(const std::string& Why)
    {
        if (Fault.empty()) {
            Fault = "step " + std::to_string(Steps) + ": " + Why;
        }
    }
};

inline Run*& CurrentRun()
{
    static Run* p = nullptr;
    return p;
}

inline const KEXCHAR* K(const char16_t* s) { return reinterpret_cast<const KEXCHAR*>(s); }

// KEX_SEQUENCE_TRACE=1 in the environment: what each step does, on stderr.
inline bool Tracing()
{
    static const bool On = getenv("KEX_SEQUENCE_TRACE") != nullptr;
    return On;
}

inline void DumpTree(const KexThing* p, int Depth)
{
    for (const KexThing* c = p->First(); c; c = c->Next()) {
        const KexRect& r = c->GetReal();
        fprintf(stderr, "%*s%p type %d id %d (%d,%d,%d,%d) status %lx style %lx surface %d\n", Depth * 2, "",
                (const void*)c, c->Type(), c->GetId(), r.Left, r.Top, r.Right, r.Bottom,
                (unsigned long)c->GetStatus(), (unsigned long)const_cast<KexThing*>(c)->GetStyle(),
                c->GetSurface());
        DumpTree(c, Depth + 1);
    }
}

// ---------------------------------------------------------------------------
// Resource files: two string tables and a file of two themes, in three
// languages, and a damaged copy of the themes.

inline const std::vector<uint8_t>& File(int Which)
{
    static const std::vector<std::vector<std::u16string>> A = {
        {u"One", u"Two words", u"A title", u"Line one\nline two\nline three\nline four\nline five\nline six"},
        {u"Eins", u"Zwei Worte", u"Ein Titel", u"Zeile eins\nzwei\ndrei\nvier\nfuenf\nsechs\nsieben"},
        {u"Uno", u"Dos palabras", u"Un titulo", u"Linea uno\ndos\ntres"}};
    static const std::vector<std::vector<std::u16string>> B = {
        {u"First", u"", u"Other title", u"Short"},
        {u"Erste", u"Zweite", u"Anderer Titel", u"Kurz\nund\nmehr\nZeilen\nals\nPlatz"}};
    static const std::vector<uint8_t> Themes = ThemeFile(B, 2);
    static const std::vector<uint8_t> Files[4] = {
        StringFile(A), StringFile(B), ThemeFile(A, 2),
        std::vector<uint8_t>(Themes.begin(), Themes.end() - 200)};
    return Files[Which & 3];
}

// ---------------------------------------------------------------------------
// Things that react the way applications do: close themselves on a timer,
// destroy what reports to them, page their text when scrolled.

enum Behaviour : uint8_t {
    NOTIFY_KEEP = 0,
    NOTIFY_DESTROY_SOURCE = 1,
    NOTIFY_DESTROY_SELF = 2,
    NOTIFY_DESTROY_SOURCE_PARENT = 3,
    PAGES = 4,
};

template <class Base>
class Reacting : public Base {
public:
    template <class... Args>
    explicit Reacting(uint8_t How, Args... args) : Base(args...), mHow(How) {}

    KEXINT Message(const KexMessage& Mesg) override
    {
        if (Mesg.Type == PM_TIMER && Mesg.pTarget == this && (Mesg.Param == 7 || Mesg.Param == 8)) {
            if (Mesg.Param == 7) {
                this->Destroy(this);
            } else {
                KexMessage Close(this, PM_CLOSE);
                KexThing::MessageQueue()->Push(&Close);
            }
            return 0;
        }
        if (Mesg.Type == PM_DIALOG_NOTIFY && Mesg.pSource) {
            switch (mHow & 3) {
            case NOTIFY_DESTROY_SOURCE:
                this->Destroy(Mesg.pSource);
                return 0;
            case NOTIFY_DESTROY_SELF:
                this->Destroy(this);
                return 0;
            case NOTIFY_DESTROY_SOURCE_PARENT:
                if (KexThing* p = Mesg.pSource->Parent()) {
                    this->Destroy(p);
                }
                return 0;
            default:
                return 0;
            }
        }
        if ((Mesg.Type == PM_VSCROLL || Mesg.Type == PM_HSCROLL) && (mHow & PAGES) && Mesg.pSource &&
            Mesg.pSource->Parent() == this) {
            if constexpr (std::is_base_of<KexTextBox, Base>::value) {
                mPage++;
                this->DataSet((KEXUINT)(FIRST_RES_SID + (mPage & 3)));
                return 0;
            }
        }
        return Base::Message(Mesg);
    }

private:
    uint8_t mHow;
    uint8_t mPage = 0;
};

// ---------------------------------------------------------------------------
// Looking at the tree

inline void Collect(KexThing* p, std::vector<KexThing*>& Out)
{
    for (KexThing* c = p->First(); c; c = c->Next()) {
        Out.push_back(c);
        Collect(c, Out);
    }
}

inline std::vector<KexThing*> AllThings(bool WithDetached)
{
    std::vector<KexThing*> Out;
    Collect(KexThing::Presentation(), Out);
    if (WithDetached) {
        for (KexWeak<KexThing>& w : CurrentRun()->Detached) {
            if (w && !w->Parent()) {
                Out.push_back(w);
                Collect(w, Out);
            }
        }
    }
    return Out;
}

inline KexThing* Pick(const std::vector<KexThing*>& From, uint8_t b)
{
    return From.empty() ? nullptr : From[b % From.size()];
}

inline bool IsWindow(const KexThing* p) { return p->Type() >= OBJ_WINDOW || p->Type() == OBJ_MENU; }

inline bool IsText(const KexThing* p)
{
    switch (p->Type()) {
    case OBJ_THING:
    case OBJ_HSCROLL:
    case OBJ_VSCROLL:
    case OBJ_ICON:
    case OBJ_SLIDER:
        return false;
    default:
        return true;
    }
}

// Windows of the presentation manager: blending and fades. (A blending
// window inside another is composed by the screen where it lies, also
// where its parent clips it away; that belongs to the renderer.)
inline bool IsTopWindow(const KexThing* p)
{
    return IsWindow(p) && (!p->Parent() || p->Parent() == KexThing::Presentation());
}

inline bool IsButton(const KexThing* p)
{
    return p->Type() == OBJ_BUTTON || (p->Type() >= OBJ_TEXT_BUTTON && p->Type() <= OBJ_BITMAP_BUTTON);
}

template <class Test>
inline KexThing* PickWhere(Run& r, Test Wanted, bool WithDetached = false)
{
    std::vector<KexThing*> All = AllThings(WithDetached);
    std::vector<KexThing*> Some;
    for (KexThing* p : All) {
        if (Wanted(p)) Some.push_back(p);
    }
    return Pick(Some, r.Byte());
}

// A container: the presentation manager or a window of the tree.
inline KexThing* PickContainer(Run& r)
{
    uint8_t b = r.Byte();
    if (b < 64) {
        return KexThing::Presentation();
    }
    std::vector<KexThing*> Windows;
    for (KexThing* p : AllThings(false)) {
        if (IsWindow(p)) Windows.push_back(p);
    }
    return Windows.empty() ? KexThing::Presentation() : Pick(Windows, b);
}

inline KexRect PickRect(Run& r)
{
    const KEXINT x = r.Byte() - 10, y = r.Byte() / 2 - 8;
    const KEXINT w = 20 + r.Byte() / 2, h = 14 + r.Byte() / 3;
    return KexRect(x, y, x + w - 1, y + h - 1);
}

// ---------------------------------------------------------------------------
// Making things

inline KexMenuDescription* MenuEntries()
{
    static KexMenuDescription Sub[] = {
        {K(u"Deeper"), 41, STYLE_ENABLED | MB_CHECKABLE, nullptr},
        {K(u"Inner"), 40, STYLE_ENABLED, nullptr},
        {nullptr, 0, 0, nullptr},
    };
    static KexMenuDescription Entries[] = {
        {K(u"More"), 0, STYLE_ENABLED, Sub},
        {nullptr, 0, MB_SEPARATOR, nullptr},
        {K(u"Dot"), 32, STYLE_ENABLED | MB_DOTABLE, nullptr},
        {K(u"Plain"), 31, STYLE_ENABLED, nullptr},
        {nullptr, 0, 0, nullptr},
    };
    return Entries;
}

inline KEXUSHORT PickId(uint8_t b)
{
    static const KEXUSHORT Ids[] = {0, 5, 6, 1000, 1002, 1003, 1004, 1008, 1009, 1010};
    return Ids[b % 10];
}

inline KEXUINT PickString(uint8_t b) { return b % 5 == 4 ? 0 : FIRST_RES_SID + b % 5; }

inline KexDialog* MakeDialog(Run& r, KexThing* pOwner, const KexRect& Where)
{
    const uint8_t f = r.Byte();
    auto* d = new Reacting<KexDialog>(r.Byte() & 3, (f & 1) ? (KEXINT)(FIRST_RES_SID + 2) : 0, pOwner,
                                      (KEXULONG)FRAME_THICK);
    KexRect R = Where;
    if (R.Width() < 120) R.Right = (KEXSHORT)(R.Left + 119);
    if (R.Height() < 64) R.Bottom = (KEXSHORT)(R.Top + 63);
    d->Resize(R);
    const KexRect& c = d->GetClient();
    const KEXUSHORT Ids[3] = {IDB_OK, IDB_CANCEL, IDB_APPLY};
    for (KEXINT i = 0; i < 3; i++) {
        KEXINT x = c.Left + 4 + i * 36;
        d->Add(new KexTextButton(KexRect(x, c.Bottom - 24, x + 33, c.Bottom - 4), PickString(f >> 2),
                                 Ids[i], STYLE_ENABLED | ((f & 2) ? STYLE_COPY_TEXT : 0)),
               TRUE);
    }
    if (f & 0x80) {
        d->SetTimer(7, 1 + (f & 7), 0);
    }
    return d;
}

inline KexThing* Make(Run& r, uint8_t Kind)
{
    const KexRect R = PickRect(r);
    const uint8_t f = r.Byte();
    const KEXULONG Copy = (f & 0x40) ? STYLE_COPY_TEXT : 0;
    switch (Kind % 9) {
    case 0: {
        static const KEXULONG Frames[4] = {FRAME_NONE, FRAME_THIN, FRAME_RAISED, FRAME_THICK};
        auto* w = new Reacting<KexWindow>(f & 3, R, Frames[(f >> 2) & 3]);
        if (f & 0x10) w->AddStatus(STAT_SIZEABLE | STAT_MOVEABLE);
        if (f & 0x20) w->SetScrollMode(WSM_AUTOVSCROLL | WSM_AUTOHSCROLL);
        if (f & 0x80) w->SetIcon(64);
        return w;
    }
    case 1: {
        auto* w = new Reacting<KexDecoratedWindow>(f & 3, (KEXULONG)FRAME_THICK);
        w->Resize(R);
        KEXULONG Style = STYLE_COPY_TEXT | TITLE_CLOSE | ((f & 4) ? TITLE_SYSTEM_MENU : 0) |
                         ((f & 8) ? TITLE_MIN_MAX : 0);
        w->Add(new KexTitle((KEXINT)PickString(f >> 4), Style), TRUE);
        w->AddStatus(STAT_SIZEABLE | STAT_MOVEABLE);
        return w;
    }
    case 2: {
        KexThing* Owner = (f & 1) ? PickWhere(r, [](KexThing*) { return true; }) : nullptr;
        return MakeDialog(r, Owner, R);
    }
    case 3: {
        static const KEXULONG Kinds[4] = {0, BTN_SIGNAL_ON_DOWN | BTN_AUTO_REPEAT, BTN_CHECKBOX, BTN_RADIO};
        KEXULONG Style = STYLE_ENABLED | Kinds[f & 3] | Copy;
        if (f & 0x80) {
            return new KexTextButton(R, K(u"Direct"), PickId(f >> 2), Style);
        }
        return new KexTextButton(R, PickString(f >> 2), PickId(f >> 4), Style);
    }
    case 4:
        return new KexIconButton(R, 64, PickId(f), STYLE_ENABLED | ((f & 0x10) ? BTN_SIGNAL_ON_DOWN | BTN_AUTO_REPEAT : 0));
    case 5:
        return new KexBitmapButton(R, 64, 0, 0, PickId(f), STYLE_ENABLED);
    case 6: {
        auto* b = new Reacting<KexTextBox>((f & 1) ? PAGES : 0, R, PickString(f >> 1), PickId(f >> 4),
                                           FRAME_THIN | ((f & 8) ? TB_WORD_WRAP : 0) | Copy, 0);
        b->SetScrollMode((f & 0x80) ? WSM_AUTOVSCROLL : (WSM_AUTOVSCROLL | WSM_AUTOHSCROLL));
        return b;
    }
    case 7: {
        auto* m = new KexMenu(MenuEntries(), (f & 1) ? TRUE : FALSE);
        m->SetOwner(PickWhere(r, [](KexThing*) { return true; }));
        KexRect Size = m->GetMinSize();
        Size.MoveTo(R.Left, R.Top);
        m->Resize(Size);
        return m;
    }
    default:
        // The kinds from 188 up make the widgets that came later, so that
        // the inputs found before them still play as they did.
        if (Kind >= 188 && (Kind / 9) % 2 == 0) {
            auto* s = new KexSlider(R, PickId(f), ((f & 1) ? STYLE_ENABLED : 0) | ((f & 2) ? SLIDER_VERTICAL : 0), 0,
                                    (f >> 2) & 31, 1 + (f >> 7));
            s->SetTicks((f >> 4) & 3);
            return s;
        }
        if (Kind >= 188) {
            auto* l = new KexListBox(R, PickId(f), ((f & 1) ? STYLE_ENABLED : 0) | FRAME_THIN);
            for (int i = 0; i < ((f >> 1) & 15); i++) {
                l->AddItem(PickString((uint8_t)(f + i)), (i & 1) ? 64 : 0);
            }
            if (f & 0x20) l->SetSelected((f >> 2) & 7);
            return l;
        }
        return new KexIcon(R, 64, PickId(f), (f & 1) ? STYLE_ENABLED : 0);
    }
}

// ---------------------------------------------------------------------------
// The operations, performed by the director in the GUI task.

inline void Perform(Run& r);

inline void RunModalHere(Run& r)
{
    if (r.Depth >= kMaxModalDepth) {
        return;
    }
    KexThing* pParent = PickContainer(r);
    const uint8_t f = r.Byte();
    KexThing* Owner = (f & 1) ? PickWhere(r, [](KexThing*) { return true; }) : nullptr;
    KexDialog* d = MakeDialog(r, Owner, PickRect(r));
    r.Detached.push_back(KexWeak<KexThing>(d));
    const bool Auto = !(f & 2) || pParent == KexThing::Presentation();
    if (!Auto) {
        pParent->Add(d, TRUE);
    }
    r.Depth++;
    d->Execute(Auto ? TRUE : FALSE);  // the driver goes on meanwhile
    r.Depth--;
}

inline void Perform(Run& r)
{
    KexPresentationManager* pm = KexThing::Presentation();
    const uint8_t Op = r.Byte();
    if (Tracing()) fprintf(stderr, "  op %d\n", Op % 32 < 8 ? 0 : Op % 32 - 7);
    switch (Op % 32 < 8 ? 0 : Op % 32 - 7) {
    case 0:
    case 1: {  // make a thing and add it
        KexThing* pThing = Make(r, r.Byte());
        r.Detached.push_back(KexWeak<KexThing>(pThing));
        KexThing* pTo = PickContainer(r);
        pTo->Add(pThing, (r.Byte() & 7) ? TRUE : FALSE);
        break;
    }
    case 2:
    case 3: {  // destroy, in one of the ways there are
        KexThing* t = PickWhere(r, [](KexThing*) { return true; }, true);
        const uint8_t How = r.Byte();
        if (!t) break;
        switch (How & 3) {
        case 0:
            (t->Parent() ? t->Parent() : t)->Destroy(t);
            break;
        case 1:
            t->Destroy(t);
            break;
        case 2:
            pm->Destroy(t);
            break;
        default:
            if (KexThing* Other = PickWhere(r, [](KexThing*) { return true; })) Other->Destroy(t);
            break;
        }
        break;
    }
    case 4: {  // remove
        KexThing* t = PickWhere(r, [](KexThing*) { return true; });
        if (t && t->Parent() && t->Parent()->Remove(t) == t) {
            r.Detached.push_back(KexWeak<KexThing>(t));  // perhaps a part of a widget
        }
        break;
    }
    case 5: {  // add a detached thing again
        KexThing* t = nullptr;
        const uint8_t b = r.Byte();
        std::vector<KexThing*> Out;
        for (KexWeak<KexThing>& w : r.Detached) {
            if (w && !w->Parent()) Out.push_back(w);
        }
        t = Pick(Out, b);
        if (!t) break;
        KexThing* pTo = PickContainer(r);
        if (IsWindow(t) && (static_cast<KexWindow*>(t)->BlendMode() || static_cast<KexWindow*>(t)->TransControl())) {
            pTo = KexThing::Presentation();  // blending stays with the windows of the manager
        }
        if (pTo != t && !pTo->IsDescendentOf(t)) {
            pTo->Add(t, (r.Byte() & 3) ? TRUE : FALSE);
        }
        break;
    }
    case 6: {  // hide or show
        KexThing* t = PickWhere(r, [](KexThing* p) { return p->Parent() != nullptr; });
        if (!t) break;
        if (t->StatusIs(STAT_VISIBLE)) {
            t->Parent()->Hide(t);
        } else {
            t->Parent()->Show(t);
        }
        break;
    }
    case 7: {  // minimise, maximise, restore, close: sent or posted
        KexThing* t = PickWhere(r, IsWindow);
        const uint8_t b = r.Byte();
        if (!t) break;
        static const KEXUSHORT Types[4] = {PM_MINIMIZE, PM_MAXIMIZE, PM_RESTORE, PM_CLOSE};
        KexMessage Mesg(t, Types[b & 3]);
        Mesg.pSource = r.Director;
        if (b & 4) {
            KexThing::MessageQueue()->Push(&Mesg);
        } else {
            t->Message(Mesg);
        }
        break;
    }
    case 8:  // a modal dialog run by the GUI task, inside this operation
        RunModalHere(r);
        break;
    case 9: {  // a modal dialog run by the other task
        KexThing* pParent = PickContainer(r);
        const uint8_t f = r.Byte();
        if (!r.ModalBusy && !r.ModalWanted) {
            r.ModalWanted = true;
            r.ModalParent = pParent == pm ? nullptr : pParent;
            r.ModalFlags = f;
            _lwsem_post(&r.ModalSem);
        }
        break;
    }
    case 10: {  // install a theme of the last load
        const uint8_t b = r.Byte();
        KexResourceManager::InstallResourcesFromTable(KexResourceManager::GetResourceTable(b & 1),
                                                      (b & 2) ? TRUE : FALSE);
        break;
    }
    case 11: {  // reload
        const uint8_t b = r.Byte();
        LoadFile(File(b & 3), (b & 4) != 0);
        break;
    }
    case 12:
        KexResourceManager::SetCurrentLanguage(r.Byte() % 3);
        break;
    case 13: {  // a full queue while the next operations run
        if (r.Filling) break;
        KexMessage Filler(r.Director, OP_FILLER);
        while (KexThing::MessageQueue()->Push(&Filler)) {
        }
        r.Filling++;
        for (int n = 1 + (r.Byte() & 1); n > 0 && r.More(); n--) {
            Perform(r);
        }
        r.Filling--;
        break;
    }
    case 14: {  // timers: close on expiry, or plain ones
        KexThing* t = PickWhere(r, [](KexThing*) { return true; }, true);
        const uint8_t b = r.Byte();
        static const KEXUSHORT Ids[4] = {7, 8, 1, KEX_TRANSITION_TIMER};
        if (t) t->SetTimer(Ids[b & 3], (b >> 2) & 7, (b & 0x80) ? 2 : 0);
        break;
    }
    case 15: {  // change a text, a list's rows or a slider's value
        KexThing* t = PickWhere(r, [](KexThing* p) { return IsText(p) || p->Type() == OBJ_SLIDER; }, true);
        const uint8_t b = r.Byte();
        if (!t) break;
        if (t->Type() == OBJ_SLIDER) {
            KexSlider* s = static_cast<KexSlider*>(t);
            if (b & 1) {
                s->SetValue(b >> 1);
            } else {
                s->SetRange((b >> 1) & 7, (b >> 4) * 3, 1 + ((b >> 1) & 3));
            }
            break;
        }
        if (t->Type() == OBJ_LIST_BOX) {
            KexListBox* l = static_cast<KexListBox*>(t);
            switch (b & 3) {
            case 0: l->AddItem(PickString(b >> 2), (b & 0x80) ? 64 : 0); break;
            case 1: l->RemoveItem((b >> 2) % (l->ItemCount() + 1)); break;
            case 2: l->SetSelected(((b >> 2) & 15) - 1); break;
            default:
                if (b & 4) {
                    l->Clear();
                } else {
                    l->SetTopItem((b >> 3) & 15);
                }
                break;
            }
            break;
        }
        KexTextThing* x = static_cast<KexTextThing*>(t);
        if (b & 1) {
            x->DataSet(PickString(b >> 1));
        } else {
            x->DataSet((b & 2) ? K(u"A direct text,\nmade longer than most boxes are wide") : nullptr);
        }
        break;
    }
    case 16: {  // disable or enable a button
        KexThing* t = PickWhere(r, IsButton);
        const uint8_t b = r.Byte();
        if (!t) break;
        KexButton* x = static_cast<KexButton*>(t);
        if (b & 1) {
            x->Disable();
        } else {
            x->Enable();
        }
        break;
    }
    case 17: {  // transitions
        KexThing* t = PickWhere(r, IsTopWindow, true);
        const uint8_t a = r.Byte(), b = r.Byte();
        if (!t) break;
        KexWindow* w = static_cast<KexWindow*>(t);
        w->SetTransitionMode(a % 7, (a >> 3) % 7, b & 15, (b >> 4) & 3, (a & 0x80) ? 255 : 0,
                             (a & 0x80) ? 0 : 255, (b & 0x40) ? TRUE : FALSE, 0);
        if (b & 0x80) {
            w->BeginExitTransition();
        } else if (w->Parent()) {
            w->Parent()->Hide(w);
            w->Parent()->Show(w);
        }
        break;
    }
    case 18: {  // fonts
        KexThing* t = PickWhere(r, IsText, true);
        const uint8_t b = r.Byte();
        if (t) static_cast<KexTextThing*>(t)->SetFont(b % 34);
        break;
    }
    case 19: {  // to the front
        KexThing* t = PickWhere(r, [](KexThing* p) { return p->Parent() != nullptr; });
        if (t) t->Parent()->MoveToFront(t);
        break;
    }
    case 20: {  // move and size
        KexThing* t = PickWhere(r, [](KexThing*) { return true; }, true);
        const KexRect R = PickRect(r);
        if (!t) break;
        KexMessage Size(t, PM_SIZE);
        Size.pSource = r.Director;
        Size.Rect = R;
        t->Message(Size);
        break;
    }
    case 21: {  // blending
        KexThing* t = PickWhere(r, IsTopWindow);
        const uint8_t b = r.Byte();
        if (t) static_cast<KexWindow*>(t)->SetBlendMode(b % 3, b);
        break;
    }
    case 22: {  // a dialog reporting to anything, shown at once
        KexThing* Owner = PickWhere(r, [](KexThing*) { return true; }, true);
        KexDialog* d = MakeDialog(r, Owner, PickRect(r));
        r.Detached.push_back(KexWeak<KexThing>(d));
        PickContainer(r)->Add(d, TRUE);
        break;
    }
    default: {  // text box scrolling by itself
        KexThing* t = PickWhere(r, [](KexThing* p) { return p->Type() == OBJ_TEXT_BOX; }, true);
        const uint8_t b = r.Byte();
        if (t) static_cast<KexTextBox*>(t)->SetTopLine(b & 15);
        break;
    }
    }
}

// Destroys everything, so that the loops end: the tree's windows (those of
// the other task's loop are closed by it), and what was detached.
inline void Finish(Run& r)
{
    KexPresentationManager* pm = KexThing::Presentation();
    r.Stop = true;
    _lwsem_post(&r.ModalSem);
    // One may take others with it (a title bar its shown menu); a window of
    // the other task's loop is closed by that task.
    std::vector<KexWeak<KexThing>> Top;
    for (KexThing* p = pm->First(); p; p = p->Next()) {
        Top.push_back(KexWeak<KexThing>(p));
    }
    for (KexWeak<KexThing>& w : Top) {
        if (KexThing* p = w) {
            if (p->Parent() == pm) pm->Destroy(p);
        }
    }
    for (KexWeak<KexThing>& w : r.Detached) {
        if (KexThing* p = w) {
            if (!p->Parent()) p->Destroy(p);
        }
    }
}

class Director : public KexThing {
public:
    Director() : KexThing(KexRect(0, 0, 0, 0), 0, 0) {}
    KEXINT Message(const KexMessage& Mesg) override
    {
        Run& r = *CurrentRun();
        if (Mesg.Type == OP_PERFORM) {
            Perform(r);
        } else if (Mesg.Type == OP_FINISH) {
            Finish(r);
        }
        return 0;
    }
};

// ---------------------------------------------------------------------------
// The tasks

inline void GuiTask(Run& r)
{
    giCriticalNesting = 0;
    tKexLockTask = 0;
    _lwsem_create(&tKexTimerSem, 1);
    _lwsem_create(&tKexPresentationSem, 1);
    tBaseKexTask = _task_get_id();
    gbKexTimerEventPending = TRUE;
    const KexRect Screen(0, 0, kWidth - 1, kHeight - 1);
    r.Screen = new kextest::MemScreen(Screen);
    KexThing::SetScreenPtr(r.Screen);
    KexResourceManager::Initialize();
    KexThing::SetMessageQueuePtr(new KexMessageQueue);
    KexThing::SetPresentationManagerPtr(new KexPresentationManager(Screen));
    KexThing::SetTimerManager(new KexTimerManager);
    LoadFile(File(2), true);
    KexResourceManager::InstallResourcesFromTable(KexResourceManager::GetResourceTable(0), FALSE);
    r.Director = new Director;
    KexWindow* pBase = new KexWindow(Screen);
    r.Detached.push_back(KexWeak<KexThing>(pBase));
    KexThing::Presentation()->Add(pBase, TRUE);
    KexThing::Presentation()->Execute(TRUE);
    r.GuiDone = true;
    for (KexWeak<KexThing>& w : r.Detached) {
        if (KexThing* p = w) {
            if (!p->Parent()) delete p;
        }
    }
    r.Detached.clear();
    // The other task's loop ends once its window is gone, however it went.
    r.Stop = true;
    _lwsem_post(&r.ModalSem);
    for (int Tries = 0; r.ModalBusy; Tries++) {
        if (Tries == 1000) {
            r.Fail("the other task's modal loop does not end");
            _mqx_exit(1);
        }
        if (KexThing* p = KexThing::Presentation()->First()) {
            KexThing::Presentation()->Destroy(p);
        }
        for (KexWeak<KexThing>& w : r.Detached) {
            if (KexThing* p = w) {
                if (!p->Parent()) delete p;
            }
        }
        KexThing::Presentation()->RunDeferred();
        _time_delay(1);
    }
    delete r.Director;
    r.Director = nullptr;
    KexDestroyFramework();
    r.Screen = nullptr;
    _lwsem_destroy(&tKexTimerSem);
    _lwsem_destroy(&tKexPresentationSem);
    // Every task ends by itself: the run ends when all have.
}

inline void ModalTask(Run& r)
{
    for (;;) {
        _lwsem_wait(&r.ModalSem);
        if (r.Stop) {
            return;
        }
        if (!r.ModalWanted) {
            continue;
        }
        r.ModalWanted = false;
        r.ModalBusy = true;
        KexThing* pParent = r.ModalParent;
        const uint8_t f = r.ModalFlags;
        auto* d = new Reacting<KexDialog>(f & 3, (f & 4) ? (KEXINT)(FIRST_RES_SID + 2) : 0, nullptr,
                                          (KEXULONG)FRAME_THICK);
        r.Detached.push_back(KexWeak<KexThing>(d));
        d->Resize(KexRect(20 + (f & 0x30), 20, 159 + (f & 0x30), 99));
        const KexRect& c = d->GetClient();
        d->Add(new KexTextButton(KexRect(c.Left + 4, c.Bottom - 24, c.Left + 60, c.Bottom - 4), K(u"OK"),
                                 IDB_OK, STYLE_ENABLED),
               TRUE);
        if (f & 0x40) {
            d->SetTimer(7, 2 + ((f >> 7) & 1), 0);
        }
        if (pParent) {
            EnterCriticalSection();
            pParent->Add(d, TRUE);
            ExitCriticalSection();
            d->Execute(FALSE);
        } else {
            d->Execute(TRUE);
        }
        r.ModalBusy = false;
    }
}

inline bool Blending(Run& r)
{
    return r.Screen->GetSurfaceList() && r.Screen->GetSurfaceList()->pNext;
}

// The frame the loop drew against a full redraw of the same tree. While a
// window draws into a surface of its own, and in the step that ends it, the
// pictures are not compared (the screen composes such surfaces above the
// base surface whatever the order of the windows, and the viewports of a
// window that leaves its surface are the renderer's), but everything is
// still drawn.
inline std::string CompareWithFullRedraw(Run& r, bool BlendedBefore)
{
    KexPresentationManager* pm = KexThing::Presentation();
    pm->DrawInvalid();
    const std::vector<KEXCOLOR> Frame = r.Screen->mFrame;
    pm->KexThing::Invalidate();
    pm->DrawInvalid();
    if (BlendedBefore || Blending(r)) {
        return "";
    }
    const std::vector<KEXCOLOR>& Full = r.Screen->mFrame;
    size_t First = Full.size(), Count = 0;
    int Left = kWidth, Top = 0, Right = -1, Bottom = 0;
    for (size_t i = 0; i < Full.size(); i++) {
        if (Full[i] != Frame[i]) {
            const int x = (int)(i % kWidth), y = (int)(i / kWidth);
            if (!Count++) {
                First = i;
                Top = y;
            }
            Left = x < Left ? x : Left;
            Right = x > Right ? x : Right;
            Bottom = y;
        }
    }
    if (!Count) {
        return "";
    }
    // The first pixel names the fault (its colours); the extent helps find it.
    char Text[160];
    snprintf(Text, sizeof(Text), "(%d,%d): %08X, full %08X; %zu pixels differ in (%d,%d)-(%d,%d)",
             (int)(First % kWidth), (int)(First / kWidth), (unsigned)Frame[First], (unsigned)Full[First], Count,
             Left, Top, Right, Bottom);
    return std::string("the frame differs from a full redraw at ") + Text;
}

inline void Post(KexMessage& Mesg)
{
    if (CurrentRun()->GuiDone || !KexThing::MessageQueue()) {
        return;  // the loop has ended
    }
    if (!KexThing::MessageQueue()->Push(&Mesg) && Tracing()) {
        fprintf(stderr, "  post of %d refused: the queue is full\n", Mesg.Type);
    }
}

inline void DriverTask(Run& r)
{
    // The loop ends early when the last window leaves the manager.
    while (r.More() && !r.GuiDone) {
        r.Steps++;
        const bool BlendedBefore = Blending(r);
        const uint8_t Step = r.Byte();
        switch (Step % 8) {
        case 0:
        case 1:
        case 2: {  // pen input on a shown thing
            std::vector<KexThing*> Shown;
            for (KexThing* p : AllThings(false)) {
                if (p->StatusIs(STAT_VISIBLE)) Shown.push_back(p);
            }
            KexThing* t = Pick(Shown, r.Byte());
            const uint8_t b = r.Byte();
            KexPoint At(0, 0);
            if (t) {
                const KexRect& c = t->GetClip();
                At.Set(c.Left + (c.Width() - 1) * (b & 3) / 3, c.Top + (c.Height() - 1) * ((b >> 2) & 3) / 3);
            }
            static const KEXUSHORT Kinds[4] = {PM_LBUTTONDOWN, PM_POINTER_MOVE, PM_LBUTTONUP, 0};
            const KEXUSHORT Kind = Kinds[(Step >> 3) & 3];
            for (KEXUSHORT Type : {Kind ? Kind : (KEXUSHORT)PM_LBUTTONDOWN, Kind ? (KEXUSHORT)0 : (KEXUSHORT)PM_LBUTTONUP}) {
                if (!Type) continue;
                KexMessage Pen(Type);
                Pen.Param = 0;
                Pen.Point = At;
                if (Tracing()) {
                    fprintf(stderr, "  pen %s at (%d,%d)\n",
                            Type == PM_LBUTTONDOWN ? "down" : Type == PM_LBUTTONUP ? "up" : "move",
                            (int)At.x, (int)At.y);
                }
                Post(Pen);
            }
            break;
        }
        case 3: {  // timer ticks
            for (int n = 1 + (r.Byte() & 7); n > 0; n--) {
                KexMessage Tick(PM_TIMER);
                Tick.Param = 0;
                Post(Tick);
            }
            break;
        }
        default: {
            KexMessage Op(r.Director, OP_PERFORM);
            Post(Op);
            break;
        }
        }
        if (Tracing() && !r.GuiDone) {
            fprintf(stderr, "step %d kind %d depth %d modal %d\n", r.Steps, Step % 8, r.Depth, (int)r.ModalBusy);
            DumpTree(KexThing::Presentation(), 1);
        }
        if (r.Fault.empty() && !r.GuiDone) {
            std::string Why = CompareWithFullRedraw(r, BlendedBefore);
            if (!Why.empty()) r.Fail(Why);
        }
    }
    if (!r.GuiDone) {
        KexMessage Finish(r.Director, OP_FINISH);
        Post(Finish);
    }
    for (int Tries = 0; !r.GuiDone; Tries++) {
        if (Tries == 100) {
            r.Fail("the GUI task's loop does not end");
            _mqx_exit(1);
        }
        if (!KexThing::Presentation()) {
            break;  // torn down meanwhile
        }
        KexMessage Exit(KexThing::Presentation(), PM_EXIT);
        Exit.pSource = r.Director;
        Exit.Param = 0;
        Post(Exit);
        _time_delay(1);
    }
}

// Plays the bytes; answers the first fault found, or "".
inline std::string RunSequence(const uint8_t* Data, size_t Size)
{
    Run r;
    r.Data = Data;
    r.Size = Size;
    CurrentRun() = &r;
    kexsim::Options Options;
    Options.echo_console = false;
    Options.watchdog_ms = 0;
    Options.time_limit_ms = 600000;
    kexsim::Kernel k(Options);
    auto Result = k.RunTasks({
        {"gui", 9, [&r] { GuiTask(r); }},
        {"modal", 10, [&r] {
             _lwsem_create(&r.ModalSem, 0);
             ModalTask(r);
         }},
        {"driver", 11, [&r] { DriverTask(r); }},
    });
    CurrentRun() = nullptr;
    if (!r.Fault.empty()) {
        return r.Fault;
    }
    if (Result.reason != kexsim::Stop::AllTasksEnded) {
        return std::string("the run ended with ") + kexsim::StopName(Result.reason) + ": " + Result.message;
    }
    return "";
}

}  // namespace kexthings

#endif  // KEX_FUZZ_THINGS_KEXTHINGSSEQUENCE_H
