#pragma once
// Sets the host's drawing scale for the life of the object and the saved scale
// again when it ends. Only a scale that was read, set and differed is reverted;
// failures are logged, never thrown.
class TACUseScale {
public:
    explicit TACUseScale(double scale);
    ~TACUseScale();

    TACUseScale(const TACUseScale&) = delete;
    TACUseScale& operator=(const TACUseScale&) = delete;

private:
    double m_saved = 0.0;
    bool m_switched = false;
};
