// The cost of a weak reference to a thing, for the two ways of building one
// that need no allocation per reference:
//
// - List: each thing heads a list of the references to it, linked through
//   the references; setting or dropping one links it under the GUI lock,
//   reading is one load, the deletion walks the list (what KexWeak does).
// - Table: each thing owns a slot of a table of (thing, generation) that it
//   takes under the GUI lock when it is made and gives back, with the
//   generation raised, when it is deleted; a reference is (slot,
//   generation), copied freely, and reading it compares the generations.
//
// Both models take the same lock as the library; "Real" rows measure
// KexWeak on real things, "Raw" a plain pointer, for scale.
#include <benchmark/benchmark.h>

#include <vector>

#include "KexTestSupport.h"

using namespace kextest;

namespace {

// ---------------------------------------------------------------------------
// The table: chunks of 64 slots that never move once made.

class SlotTable {
public:
    struct Slot {
        void*    pThing;
        uint32_t Gen;
        uint32_t NextFree;
    };
    ~SlotTable()
    {
        for (Slot* c : mChunks) delete[] c;
    }
    uint32_t Take(void* pThing)
    {
        EnterCriticalSection();
        if (mFree == kNone) {
            Slot* c = new Slot[64];
            uint32_t Base = (uint32_t)mChunks.size() * 64;
            for (uint32_t i = 0; i < 64; i++) {
                c[i] = {nullptr, 0, i + 1 < 64 ? Base + i + 1 : kNone};
            }
            mChunks.push_back(c);
            mFree = Base;
        }
        uint32_t Index = mFree;
        Slot& s = At(Index);
        mFree = s.NextFree;
        s.pThing = pThing;
        ExitCriticalSection();
        return Index;
    }
    void Give(uint32_t Index)
    {
        EnterCriticalSection();
        Slot& s = At(Index);
        s.pThing = nullptr;
        s.Gen++;
        s.NextFree = mFree;
        mFree = Index;
        ExitCriticalSection();
    }
    Slot& At(uint32_t Index) { return mChunks[Index >> 6][Index & 63]; }

private:
    static const uint32_t kNone = 0xFFFFFFFFu;
    std::vector<Slot*> mChunks;
    uint32_t mFree = kNone;
};

SlotTable* gTable;

struct TableThing {
    TableThing() : Slot(gTable->Take(this)) {}
    ~TableThing() { gTable->Give(Slot); }
    uint32_t Slot;
};

struct TableRef {
    uint32_t Slot = 0;
    uint32_t Gen = 0xFFFFFFFFu;
    void Set(TableThing* p)
    {
        Slot = p->Slot;
        Gen = gTable->At(Slot).Gen;
    }
    TableThing* Get() const
    {
        const SlotTable::Slot& s = gTable->At(Slot);
        return s.Gen == Gen ? static_cast<TableThing*>(s.pThing) : nullptr;
    }
};

// ---------------------------------------------------------------------------
// The list, on a bare object (the same code as KexWeakLink and KexThing).

struct ListRef;
struct ListThing {
    ~ListThing();
    ListRef* pRefs = nullptr;
};

struct ListRef {
    ListThing* pTarget = nullptr;
    ListRef* pPrev = nullptr;
    ListRef* pNext = nullptr;
    ~ListRef() { Set(nullptr); }
    void Set(ListThing* p)
    {
        if (p == pTarget) return;
        EnterCriticalSection();
        if (pTarget) {
            if (pPrev) pPrev->pNext = pNext;
            else pTarget->pRefs = pNext;
            if (pNext) pNext->pPrev = pPrev;
        }
        pTarget = p;
        pPrev = nullptr;
        pNext = nullptr;
        if (p) {
            pNext = p->pRefs;
            if (pNext) pNext->pPrev = this;
            p->pRefs = this;
        }
        ExitCriticalSection();
    }
    ListThing* Get() const { return pTarget; }
};

ListThing::~ListThing()
{
    if (!pRefs) return;
    EnterCriticalSection();
    for (ListRef* p = pRefs; p;) {
        ListRef* n = p->pNext;
        p->pTarget = nullptr;
        p->pPrev = p->pNext = nullptr;
        p = n;
    }
    ExitCriticalSection();
}

struct TableFixture {
    Framework fw;
    SlotTable table;
    TableFixture() { gTable = &table; }
    ~TableFixture() { gTable = nullptr; }
};

}  // namespace

// Setting a reference to a thing and dropping it again.
static void BM_WeakSetDrop_List(benchmark::State& state)
{
    Framework fw;
    ListThing t;
    for (auto _ : state) {
        ListRef r;
        r.Set(&t);
        benchmark::DoNotOptimize(r.pTarget);
    }
}
BENCHMARK(BM_WeakSetDrop_List);

static void BM_WeakSetDrop_Table(benchmark::State& state)
{
    TableFixture f;
    TableThing t;
    for (auto _ : state) {
        TableRef r;
        r.Set(&t);
        benchmark::DoNotOptimize(r.Gen);
    }
}
BENCHMARK(BM_WeakSetDrop_Table);

static void BM_WeakSetDrop_Real(benchmark::State& state)
{
    Framework fw;
    Probe t(KexRect(0, 0, 9, 9));
    for (auto _ : state) {
        KexWeak<KexThing> r(&t);
        benchmark::DoNotOptimize(r.Get());
    }
}
BENCHMARK(BM_WeakSetDrop_Real);

// Reading a reference to a live thing, 64 references in a row (the loop a
// handler or the draw pass makes).
static void BM_WeakRead_List(benchmark::State& state)
{
    Framework fw;
    std::vector<ListThing> things(64);
    std::vector<ListRef> refs(64);
    for (int i = 0; i < 64; i++) refs[i].Set(&things[i]);
    for (auto _ : state) {
        for (ListRef& r : refs) benchmark::DoNotOptimize(r.Get());
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_WeakRead_List);

static void BM_WeakRead_Table(benchmark::State& state)
{
    TableFixture f;
    std::vector<TableThing> things(64);
    std::vector<TableRef> refs(64);
    for (int i = 0; i < 64; i++) refs[i].Set(&things[i]);
    for (auto _ : state) {
        for (TableRef& r : refs) benchmark::DoNotOptimize(r.Get());
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_WeakRead_Table);

static void BM_WeakRead_Raw(benchmark::State& state)
{
    std::vector<int> things(64);
    std::vector<int*> refs(64);
    for (int i = 0; i < 64; i++) refs[i] = &things[i];
    for (auto _ : state) {
        for (int* r : refs) benchmark::DoNotOptimize(*(&r));
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_WeakRead_Raw);

// Making and deleting a thing that Arg references point at: what every
// thing pays (Arg 0) and what the deletion of a referenced thing costs.
static void BM_WeakThingLife_List(benchmark::State& state)
{
    Framework fw;
    const int n = (int)state.range(0);
    std::vector<ListRef> refs(n);
    for (auto _ : state) {
        ListThing* t = new ListThing;
        for (ListRef& r : refs) r.Set(t);
        delete t;
    }
}
BENCHMARK(BM_WeakThingLife_List)->Arg(0)->Arg(1)->Arg(4);

static void BM_WeakThingLife_Table(benchmark::State& state)
{
    TableFixture f;
    const int n = (int)state.range(0);
    std::vector<TableRef> refs(n);
    for (auto _ : state) {
        TableThing* t = new TableThing;
        for (TableRef& r : refs) r.Set(t);
        delete t;
        for (TableRef& r : refs) benchmark::DoNotOptimize(r.Get());
    }
}
BENCHMARK(BM_WeakThingLife_Table)->Arg(0)->Arg(1)->Arg(4);

// The same on real things: a detached probe made, referenced and deleted.
static void BM_WeakThingLife_Real(benchmark::State& state)
{
    Framework fw;
    const int n = (int)state.range(0);
    std::vector<KexWeak<KexThing>> refs(n);
    for (auto _ : state) {
        Probe* t = new Probe(KexRect(0, 0, 9, 9));
        for (KexWeak<KexThing>& r : refs) r = t;
        delete t;
    }
}
BENCHMARK(BM_WeakThingLife_Real)->Arg(0)->Arg(1)->Arg(4);
