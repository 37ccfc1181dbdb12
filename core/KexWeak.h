// KexWeak: a reference to a thing that the holder does not own. It reads
// NULL from the moment the thing's deletion begins, however the thing goes
// (Destroy, the deletion of an ancestor, a plain delete, tear-down).
//
// Every thing keeps the references to it in a list that runs through the
// references themselves, so a reference costs no allocation: it is three
// pointers wherever the holder keeps it (a member, a local variable, a heap
// record). Setting or dropping a reference links or unlinks it under the
// GUI lock; reading it is one load. The deletion of the thing walks its list
// once and clears every reference.
//
// Rule for holders: read the reference each time it is used, never keep
// what it read across anything that may delete the thing (a Message to
// another thing, Notify, an Execute, a Destroy). A handler that makes such
// a call and then needs itself keeps a reference to itself:
//
//     KexWeak<KexThing> Self(this);
//     pOwner->Message(Report);
//     if (!Self) return 0;   // deleted meanwhile: touch nothing
#ifndef KEX_CORE_KEXWEAK_H
#define KEX_CORE_KEXWEAK_H

#include "core/KexTypes.h"

class KexThing;

// The untyped part: one link of a thing's list of references.
class KexWeakLink {
public:
    KexThing* Target() const { return mpTarget; }

protected:
    KexWeakLink() : mpTarget(NULL), mpPrev(NULL), mpNext(NULL) {}
    ~KexWeakLink() { Set(NULL); }
    // Links this reference to pTarget (NULL: to nothing), unlinking it
    // from the thing it referred to before.
    void Set(KexThing* pTarget);

private:
    KexThing*    mpTarget;
    KexWeakLink* mpPrev;
    KexWeakLink* mpNext;

    friend class KexThing;

    KexWeakLink(const KexWeakLink&);
    KexWeakLink& operator=(const KexWeakLink&);
};

template <class T>
class KexWeak : public KexWeakLink {
public:
    KexWeak() {}
    KexWeak(T* p) { Set(Thing(p)); }
    KexWeak(const KexWeak& Other) : KexWeakLink() { Set(Other.Target()); }
    KexWeak& operator=(T* p)
    {
        Set(Thing(p));
        return *this;
    }
    KexWeak& operator=(const KexWeak& Other)
    {
        if (this != &Other) {
            Set(Other.Target());
        }
        return *this;
    }

    T* Get() const { return static_cast<T*>(Target()); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }

private:
    // T must be a thing; the conversion checks it at compile time.
    static KexThing* Thing(T* p) { return p; }
};

#endif  // KEX_CORE_KEXWEAK_H
