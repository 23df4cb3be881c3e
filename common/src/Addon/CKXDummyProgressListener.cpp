/*
 * Stores each reported value unscaled: 5 of 10 reads back as 5.
 */
#include "Addon/CKXDummyProgressListener.h"

bool CKXDummyProgressListener::SetProgressValue(double value, double maximum, double minimum)
{
    m_value = value;
    return true;
}

double CKXDummyProgressListener::GetCurrentProgressPercentage()
{
    return m_value;
}
