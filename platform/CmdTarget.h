// Command targets and run-time class information.
//
// Every class that takes commands derives from CCmdTarget. A class names itself with
// QM_DECLARE_DYNAMIC in its body and QM_IMPLEMENT_DYNAMIC in its source; IsKindOf then answers
// whether an object is of that class or derived from it.
#pragma once

#include "platform/Types.h"

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
    UINT m_wSchema;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

#define QM_RUNTIME_CLASS(name) (&name::classInfo)

#define QM_DECLARE_DYNAMIC(name)                                                                   \
public:                                                                                            \
    static const CRuntimeClass classInfo;                                                          \
    const CRuntimeClass* GetRuntimeClass() const override;

#define QM_IMPLEMENT_DYNAMIC(name, base, schema)                                                   \
    const CRuntimeClass name::classInfo = {#name, &base::classInfo, schema};                       \
    const CRuntimeClass* name::GetRuntimeClass() const {                                           \
        return &name::classInfo;                                                                   \
    }

class CCmdTarget {
public:
    static const CRuntimeClass classInfo;

    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* cls) const;

    // Command routing: returns true when this target handled the command id.
    virtual bool OnCmdMsg(UINT id);
};
