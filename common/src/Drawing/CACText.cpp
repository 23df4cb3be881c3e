/*
 * Goes through SetColor so that IsColorSet is true from the start.
 */
#include "Drawing/CACText.h"

CACText::CACText(CACDocument& document) : CACDocumentElement(document)
{
    SetColor(-1);
}
