#pragma once
// A dialog button that carries the value its dialog answers when it is clicked.
#include "DG/Button.h"

class ValuedButton : public DG::Button {
public:
    ValuedButton(DG::Panel& panel, int value) : DG::Button(panel, DG::Rect{}, 0, 0), m_value(value) {}
    int GetValue() const { return m_value; }

private:
    int m_value;
};
