#include "Drawing/CACUse.h"

TACTransformation* CACUse::GetTranformation() const
{
    return m_useTransformation ? m_useTransformation.get() : CACDocumentElement::GetTranformation();
}

void CACUse::SetTranformation(TACTransformation* transformation)
{
    m_useTransformation.reset(transformation);
}
