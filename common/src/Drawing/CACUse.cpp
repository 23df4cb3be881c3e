/*
 * Keeps the placement's transformation either as an owned pointer or as an inline copy; each
 * setter empties the other holder, so setting null falls back to the element's.
 */
#include "Drawing/CACUse.h"

TACTransformation* CACUse::GetTranformation() const
{
    if (m_useTransformation)
        return m_useTransformation.get();
    return m_keptTransformation ? &*m_keptTransformation : CACDocumentElement::GetTranformation();
}

void CACUse::SetTranformation(TACTransformation* transformation)
{
    m_keptTransformation.reset();
    m_useTransformation.reset(transformation);
}

void CACUse::SetTranformation(const TACTransformation& transformation)
{
    m_useTransformation.reset();
    m_keptTransformation = transformation;
}
