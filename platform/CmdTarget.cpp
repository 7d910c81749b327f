/*
 * Answers class questions by following the base pointers up to CCmdTarget, whose own is null, and
 * supplies the defaults of a target that handles no command.
 */
#include "platform/CmdTarget.h"

const CRuntimeClass CCmdTarget::classInfo = {"CCmdTarget", nullptr, 0xFFFF};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    // Records are compared by address, beginning with this one, so a class counts as derived from
    // itself.
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
        if (c == base)
            return true;
    return false;
}

const CRuntimeClass* CCmdTarget::GetRuntimeClass() const {
    return &CCmdTarget::classInfo;
}

bool CCmdTarget::IsKindOf(const CRuntimeClass* cls) const {
    return GetRuntimeClass()->IsDerivedFrom(cls);
}

bool CCmdTarget::OnCmdMsg(UINT) {
    return false;
}
