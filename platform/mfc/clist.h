/*
 * Stores elements in separately allocated nodes linked in both directions and hands out node
 * addresses as opaque positions. Insertions end in InsertNode and removals in Unlink, so those two
 * keep the neighbour links, both end pointers and the count in step. A position stays usable while
 * other elements come and go, and dies with its own node. The typed classes at the end fix the
 * element type; a list of pointers holds only the pointers, and removing one does not delete its
 * target.
 */
#pragma once
// CList and the typed lists of the older code: a doubly linked list walked
// with POSITION values (nullptr past either end). Operations on an empty list
// or on a null position throw CInvalidArgException. The node block size is
// accepted for compatibility; nodes are allocated one by one.
#include "platform/mfc/collection_traits.h"

#include <utility>

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject
{
    // A null pPrev marks the head and a null pNext the tail. InsertNode fills the node by
    // aggregate initialisation, so the order of these members must match its initialiser: next,
    // previous, data.
    struct CNode
    {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
    };

public:
    explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    INT_PTR GetBlockSize() const { return m_nBlockSize; }

    // The reference points into the node, so it lasts only until that element is removed.
    TYPE& GetHead() { return NonEmpty(m_pHead)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_pHead)->data; }
    TYPE& GetTail() { return NonEmpty(m_pTail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_pTail)->data; }

    TYPE RemoveHead()
    {
        CNode* pNode = NonEmpty(m_pHead);
        // Take the value out before Unlink, which deletes the node that holds it.
        TYPE value(std::move(pNode->data));
        Unlink(pNode);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* pNode = NonEmpty(m_pTail);
        TYPE value(std::move(pNode->data));
        Unlink(pNode);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return InsertNode(nullptr, m_pHead, newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertNode(m_pTail, nullptr, newElement); }
    void AddHead(const CList* pNewList)
    {
        // Walk backwards so the other list keeps its order in front of ours.
        for (POSITION pos = Checked(pNewList)->GetTailPosition(); pos != nullptr;)
            AddHead(pNewList->GetPrev(pos));
    }
    void AddTail(const CList* pNewList)
    {
        // The elements are copied one by one, so the other list keeps its own nodes and content.
        for (POSITION pos = Checked(pNewList)->GetHeadPosition(); pos != nullptr;)
            AddTail(pNewList->GetNext(pos));
    }
    void RemoveAll()
    {
        // Unlink moves m_pHead to the following node, so the loop ends with both end pointers null
        // and the count at 0.
        while (m_pHead != nullptr)
            Unlink(m_pHead);
    }

    POSITION GetHeadPosition() const { return ToPos(m_pHead); }
    POSITION GetTailPosition() const { return ToPos(m_pTail); }
    // Return the element at rPosition and move it to the next / previous one.
    TYPE& GetNext(POSITION& rPosition)
    {
        CNode* pNode = FromPos(rPosition);
        // The position moves on before the element is returned. A caller that kept the old
        // position can therefore remove that node and still continue the walk. At the tail the
        // position becomes null, which ends the usual loop.
        rPosition = ToPos(pNode->pNext);
        return pNode->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* pNode = FromPos(rPosition);
        rPosition = ToPos(pNode->pNext);
        return pNode->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        CNode* pNode = FromPos(rPosition);
        rPosition = ToPos(pNode->pPrev);
        return pNode->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* pNode = FromPos(rPosition);
        rPosition = ToPos(pNode->pPrev);
        return pNode->data;
    }
    TYPE& GetAt(POSITION position) { return FromPos(position)->data; }
    const TYPE& GetAt(POSITION position) const { return FromPos(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { FromPos(pos)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(FromPos(position)); }

    // A null position inserts at the head (before) or the tail (after).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        if (position == nullptr)
            return AddHead(newElement);
        CNode* pNode = FromPos(position);
        // Inserting before C in the list A, C passes A and C as the neighbours. Before the head,
        // pPrev is null and InsertNode makes the new node the head.
        return InsertNode(pNode->pPrev, pNode, newElement);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        if (position == nullptr)
            return AddTail(newElement);
        CNode* pNode = FromPos(position);
        return InsertNode(pNode, pNode->pNext, newElement);
    }

    // The first match after startAfter (from the head when it is null).
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        // The search begins one node past startAfter, so passing each result back in visits all
        // duplicates in turn. Starting after the tail finds nothing.
        CNode* pNode = startAfter == nullptr ? m_pHead : FromPos(startAfter)->pNext;
        for (; pNode != nullptr; pNode = pNode->pNext)
        {
            // ARG_TYPE may be a reference type, and a pointer to a reference cannot be formed, so
            // the reference is stripped for the comparison.
            if (CompareElements<TYPE, std::remove_reference_t<ARG_TYPE>>(&pNode->data, &searchValue))
                return ToPos(pNode);
        }
        return nullptr;
    }
    // nullptr when nIndex is negative or past the end.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* pNode = m_pHead;
        // Walks from the head: index 0 takes no step and index 2 takes two, so the cost grows with
        // the index.
        while (nIndex-- > 0)
            pNode = pNode->pNext;
        return ToPos(pNode);
    }

    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
        {
            // The count goes first because loading reads it to know how many elements follow.
            ar.WriteCount(static_cast<std::size_t>(m_nCount));
            for (CNode* pNode = m_pHead; pNode != nullptr; pNode = pNode->pNext)
                SerializeCollectionElements<TYPE>(ar, &pNode->data, 1);
            return;
        }
        // Loading appends in the stored order and does not clear the list first, so elements
        // already present stay in front.
        for (std::size_t nCount = ar.ReadCount(); nCount > 0; --nCount)
        {
            TYPE newData{};
            SerializeCollectionElements<TYPE>(ar, &newData, 1);
            AddTail(newData);
        }
    }

private:
    static POSITION ToPos(CNode* pNode) { return reinterpret_cast<POSITION>(pNode); }
    // A position that is not null must come from this list and its node must still exist; null is
    // the only value tested here.
    static CNode* FromPos(POSITION pos)
    {
        if (pos == nullptr)
            AfxThrowInvalidArgException();
        return reinterpret_cast<CNode*>(pos);
    }
    static CNode* NonEmpty(CNode* pNode)
    {
        if (pNode == nullptr)
            AfxThrowInvalidArgException();
        return pNode;
    }
    static const CList* Checked(const CList* pList)
    {
        if (pList == nullptr)
            AfxThrowInvalidArgException();
        return pList;
    }

    // Links a new node between two adjacent nodes. A null pPrev means the new node becomes the
    // head, a null pNext that it becomes the tail; in an empty list both are null and it becomes
    // both. The element is copied before any link changes, so a copy that throws leaves the list
    // as it was.
    POSITION InsertNode(CNode* pPrev, CNode* pNext, ARG_TYPE newElement)
    {
        auto* pNode = new CNode{pNext, pPrev, TYPE(newElement)};
        (pPrev ? pPrev->pNext : m_pHead) = pNode;
        (pNext ? pNext->pPrev : m_pTail) = pNode;
        ++m_nCount;
        return ToPos(pNode);
    }
    // Joins the neighbours to each other, or moves the end pointer where there is no neighbour.
    // Removing the sole node sets both m_pHead and m_pTail to null. The node is deleted last
    // because its links are read until then.
    void Unlink(CNode* pNode)
    {
        (pNode->pPrev ? pNode->pPrev->pNext : m_pHead) = pNode->pNext;
        (pNode->pNext ? pNode->pNext->pPrev : m_pTail) = pNode->pPrev;
        --m_nCount;
        delete pNode;
    }

    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
};

class CPtrList : public CList<void*, void*>
{
    DECLARE_DYNAMIC(CPtrList)
public:
    explicit CPtrList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};

// Serialises its elements as objects with class tags.
class CObList : public CList<CObject*, CObject*>
{
    DECLARE_SERIAL(CObList)
public:
    explicit CObList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
    void Serialize(CArchive& ar) override;
};

// Strings are passed by const reference and copied once, into the node. Serialize is the one
// inherited from CList.
class CStringList : public CList<CString, const CString&>
{
    DECLARE_SERIAL(CStringList)
public:
    explicit CStringList(INT_PTR nBlockSize = 10) : CList(nBlockSize) {}
};
