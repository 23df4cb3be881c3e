"""Evaluates cubic B-splines with ezdxf, for the spline sampling's comparison.

    spline_points.py <input.json>

Input: a list of [control points, knots]; output: for each spline ezdxf's points at
20,001 evenly spaced parameters over the spline's whole domain.
"""
import json
import sys

from ezdxf.math import BSpline

STEPS = 20000


def main():
    with open(sys.argv[1], encoding="utf-8") as stream:
        splines = json.load(stream)
    result = []
    for controls, knots in splines:
        spline = BSpline([tuple(point) for point in controls], order=4, knots=knots)
        # ezdxf may scale the knots to [0, 1]: the domain is taken from its own.
        scaled = spline.knots()
        low, high = scaled[3], scaled[len(controls)]
        result.append([list(spline.point(low + (high - low) * i / STEPS)) for i in range(STEPS + 1)])
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
