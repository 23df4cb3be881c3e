#pragma once
// A placement of a block (by its id) in a drawing. The placement's own
// transformation, when set, takes precedence over the element's transformation:
// setting a transformation on a use sets the placement's own.
#include <memory>
#include <optional>
#include <string>

#include "Drawing/CACDocumentElement.h"
#include "Drawing/TACTransformation.h"
#include "Library/DLLExport.h"

class DLLExport CACUse : public CACDocumentElement {
public:
    explicit CACUse(CACDocument& document) : CACDocumentElement(document) {}

    // The use's own transformation when set, else the element's.
    TACTransformation* GetTranformation() const override;
    // Takes ownership as the use's own transformation, freeing the one set before.
    void SetTranformation(TACTransformation* transformation) override;
    // Sets the use's own transformation to a copy kept inside the use, freeing the
    // one set before: readers that place uses by the hundred thousand save an
    // allocation per use.
    void SetTranformation(const TACTransformation& transformation);

    double x = 0.0;
    double y = 0.0;
    // Not used by the drawing core.
    double reservedZ = 0.0;
    // The block id (UTF-8).
    std::string href;

private:
    std::unique_ptr<TACTransformation> m_useTransformation;
    // Mutable as the one handed over is: GetTranformation gives either to change.
    mutable std::optional<TACTransformation> m_keptTransformation;
};
