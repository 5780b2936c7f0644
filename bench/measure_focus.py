#!/usr/bin/env python3
"""Times the search for what a photo is about: focus_bench (Google
Benchmark) on a 4000 x 3000 photo with the astronaut's portrait in it
(python3-skimage's astronaut.png), and on one without a face.

 - the focus module's search on the 640 x 480 copy FindFocus makes: with a
   face (the frontal model finds it), and without (the frontal model, the
   profile model both ways, then the salience), each against the 40 ms aim;
 - FindFocus on the whole photo, its scaling to the copy included;
each beside placing the same photo as a 1920 x 1080 cover, measured in the
same run: what every picture of a show costs already. Medians of 5
repetitions.

Prints one section of the report in the shape bench/report.py describes,
and with --json the raw figures instead.

Usage: measure_focus.py BUILD-FOLDER [REPETITIONS] [--json]
  (BUILD-FOLDER/bin/focus_bench, with varcanza-focus.so beside it)
"""

import json
import subprocess
import sys
from pathlib import Path

SEARCH_GOAL_MS = 40


def measure(build, repetitions):
    raw = subprocess.run([str(build / "bin" / "focus_bench"), "--benchmark_format=json",
                          f"--benchmark_repetitions={repetitions}", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    medians = {}
    for benchmark in json.loads(raw)["benchmarks"]:
        if benchmark.get("error_occurred"):
            raise SystemExit(f"{benchmark['run_name']}: {benchmark.get('error_message')}")
        if benchmark.get("aggregate_name") == "median":
            medians[benchmark["run_name"].removeprefix("BM_")] = benchmark["real_time"]
    return {"repetitions": repetitions, "ms": medians}


def section(results):
    ms, runs = results["ms"], results["repetitions"]
    cover = {"what": "placing the photo as a 1080p cover", "figure": ms["PlaceCover"], "unit": "ms",
             "measured": "same run"}
    rows = [
        {"measure": f"Focus of the 640 x 480 copy of a 4000 x 3000 photo, a face found (median of {runs})",
         "figure": ms["FocusOfCopyWithFace"], "unit": "ms", "baseline": cover,
         "goal": {"figure_at_most": SEARCH_GOAL_MS}},
        {"measure": f"The same without a face: frontal and profile models, then salience (median of {runs})",
         "figure": ms["FocusOfCopyWithoutFace"], "unit": "ms", "baseline": cover,
         "goal": {"figure_at_most": SEARCH_GOAL_MS}},
        {"measure": f"FindFocus on the 4000 x 3000 photo, its scaling included (median of {runs})",
         "figure": ms["FocusOfPhoto"], "unit": "ms", "baseline": cover},
    ]
    return {
        "section": "What a picture is about",
        "about": "`bench/measure_focus.py`: `focus_bench` finds a 12-megapixel photo's focus (the faces in it, "
                 "else its salient region) through the focus module, on the small copy it searches and from the "
                 "whole photo, beside placing the photo as a 1080p cover.",
        "rows": rows,
    }


def main(arguments):
    as_json = "--json" in arguments
    arguments = [a for a in arguments if a != "--json"]
    if len(arguments) not in (1, 2):
        raise SystemExit(__doc__)
    results = measure(Path(arguments[0]).resolve(), int(arguments[1]) if len(arguments) == 2 else 5)
    print(json.dumps(results if as_json else section(results), indent=1))


if __name__ == "__main__":
    main(sys.argv[1:])
