#pragma once
// Synchronisation objects that own their handles.
#include <windows.h>

class CSyncObject {
public:
    virtual ~CSyncObject() { if (m_hObject) CloseHandle(m_hObject); }
    virtual BOOL Lock(DWORD timeout = INFINITE)
    {
        const DWORD r = WaitForSingleObject(m_hObject, timeout);
        return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    }
    virtual BOOL Unlock() = 0;
    operator HANDLE() const { return m_hObject; }
    HANDLE m_hObject = nullptr;
protected:
    CSyncObject() {}
private:
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;
};

class CMutex : public CSyncObject {
public:
    explicit CMutex(BOOL initiallyOwn = FALSE, const wchar_t* name = nullptr, LPSECURITY_ATTRIBUTES security = nullptr)
    {
        m_hObject = CreateMutexW(security, initiallyOwn, name);
    }
    BOOL Unlock() override { return ReleaseMutex(m_hObject); }
};

// A lock of this process only, taken without a kernel call while nobody
// holds it. Never deleted: a late caller may still be inside it at unload.
class CCriticalSection : public CSyncObject {
public:
    CCriticalSection() { InitializeCriticalSectionAndSpinCount(&m_section, 4000); }
    BOOL Lock(DWORD = INFINITE) override
    {
        EnterCriticalSection(&m_section);
        return TRUE;
    }
    BOOL Unlock() override
    {
        LeaveCriticalSection(&m_section);
        return TRUE;
    }
private:
    CRITICAL_SECTION m_section;
};

// Holds a lock for one scope.
class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE) : m_object(object)
    {
        if (initialLock) Lock();
    }
    ~CSingleLock() { Unlock(); }
    BOOL Lock(DWORD timeout = INFINITE)
    {
        if (!m_locked && m_object) m_locked = m_object->Lock(timeout) != FALSE;
        return m_locked;
    }
    BOOL Unlock()
    {
        if (!m_locked) return FALSE;
        m_locked = false;
        return m_object->Unlock();
    }
    BOOL IsLocked() const { return m_locked; }
private:
    CSyncObject* m_object;
    bool m_locked = false;
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;
};

// Holds a slim lock exclusively for one scope.
class FwExclusive {
public:
    explicit FwExclusive(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockExclusive(&m_lock); }
    ~FwExclusive() { ReleaseSRWLockExclusive(&m_lock); }
private:
    SRWLOCK& m_lock;
    FwExclusive(const FwExclusive&) = delete;
    FwExclusive& operator=(const FwExclusive&) = delete;
};

// Holds a slim lock shared for one scope.
class FwShared {
public:
    explicit FwShared(SRWLOCK& lock) : m_lock(lock) { AcquireSRWLockShared(&m_lock); }
    ~FwShared() { ReleaseSRWLockShared(&m_lock); }
private:
    SRWLOCK& m_lock;
    FwShared(const FwShared&) = delete;
    FwShared& operator=(const FwShared&) = delete;
};
