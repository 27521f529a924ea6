#ifndef TMR_LIST_H_
#define TMR_LIST_H_

// The circular doubly linked lists of the timer service: the wheel's buckets, the absolute
// timers and the deferred calls. A link type has pstNext and pstPrev; an empty head, and a link
// that is in no list, points at itself. Callers hold whatever lock guards the list.

template <typename L>
inline void tmr_ListInit(L *pstHead)
{
    pstHead->pstNext = pstHead;
    pstHead->pstPrev = pstHead;
}

template <typename L>
inline bool tmr_ListEmpty(const L *pstHead)
{
    return pstHead->pstNext == pstHead;
}

// Puts the link just before pstAt; before the head is at the end of the list.
template <typename L>
inline void tmr_ListInsertBefore(L *pstLink, L *pstAt)
{
    pstLink->pstNext = pstAt;
    pstLink->pstPrev = pstAt->pstPrev;
    pstAt->pstPrev->pstNext = pstLink;
    pstAt->pstPrev = pstLink;
}

// Takes the link out of its list (a link in none stays as it is) and points it at itself.
template <typename L>
inline void tmr_ListRemove(L *pstLink)
{
    pstLink->pstPrev->pstNext = pstLink->pstNext;
    pstLink->pstNext->pstPrev = pstLink->pstPrev;
    tmr_ListInit(pstLink);
}

#endif
