/*
 * Gives objects a type identity that can be tested at run time. A class declares its static record
 * with one macro and defines it with the matching one. GetRuntimeClass returns the record of the
 * most derived class that has one, and IsKindOf follows the base links from there. Records are
 * compared by address, not by name.
 */
#pragma once
// Run-time class records: a class name, its size, its base and (for classes
// that can be made by name, such as user-interface threads) a factory.
#include <windows.h>

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    // Null for classes defined with IMPLEMENT_DYNAMIC; CreateObject then returns null.
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject() {}
    virtual CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
    static const CRuntimeClass classCObject;
protected:
    CObject() {}
private:
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(theClass) (const_cast<CRuntimeClass*>(&theClass::class##theClass))

#define DECLARE_DYNAMIC(theClass) \
public: \
    static const CRuntimeClass class##theClass; \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(theClass) \
    DECLARE_DYNAMIC(theClass) \
    static CObject* CreateObject();

// Only the address of the base record is stored, so the order in which source files initialise
// their statics does not matter.
#define FW_IMPLEMENT_RUNTIMECLASS(theClass, baseClass, factory) \
    const CRuntimeClass theClass::class##theClass = { \
        #theClass, (int)sizeof(theClass), 0xFFFF, factory, RUNTIME_CLASS(baseClass) }; \
    CRuntimeClass* theClass::GetRuntimeClass() const { return RUNTIME_CLASS(theClass); }

#define IMPLEMENT_DYNAMIC(theClass, baseClass) FW_IMPLEMENT_RUNTIMECLASS(theClass, baseClass, nullptr)

#define IMPLEMENT_DYNCREATE(theClass, baseClass) \
    CObject* theClass::CreateObject() { return new theClass; } \
    FW_IMPLEMENT_RUNTIMECLASS(theClass, baseClass, theClass::CreateObject)
