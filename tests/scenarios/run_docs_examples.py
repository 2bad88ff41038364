#!/usr/bin/env python3
"""The documentation's examples drawn as a publisher sees them: each ```json example:NAME block (docs_examples.py)
becomes a scenario case (the project, stand-in pictures for the names it uses, every screen compared with
docs-examples/NAME-SCREEN.png), run by the scenario runner: packed with vdxpack, drawn by vdxrender under Wine.
usage: run_docs_examples.py --tools DIR [--wine-run tests/wine-run.sh] [--work DIR] [--update]
  --update writes the reference pictures from this build's drawings (look at them before committing)."""
import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import docs_examples  # noqa: E402
import run_scenarios  # noqa: E402

REFERENCES = os.path.join(HERE, "docs-examples")


def main():
    ap = run_scenarios.runner_arguments()
    ap.add_argument("--update", action="store_true")
    args = ap.parse_args()
    work = os.path.abspath(args.work or os.path.join(os.path.abspath(args.tools), "..", "docs-examples"))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    runner = run_scenarios.Runner(os.path.abspath(args.tools), os.path.abspath(args.wine_run), work)
    failed = 0
    with run_scenarios.virtual_display():
        for name, doc, project in docs_examples.extract(ROOT):
            case = os.path.join(work, name)
            os.makedirs(case)
            with open(os.path.join(case, "project.json"), "w") as f:
                json.dump(project, f)
            docs_examples.write_stand_ins(project, case)
            screens = range(len(project.get("m_listScreens", [])))
            if args.update:
                vdx = os.path.join(case, "project.VDX")
                runner.pack(os.path.join(case, "project.json"), vdx)
                os.makedirs(REFERENCES, exist_ok=True)
                for i in screens:
                    out = os.path.join(REFERENCES, f"{name}-{i}.png")
                    runner.render([run_scenarios.windows_path(vdx), str(i), run_scenarios.windows_path(out)])
                    print(f"wrote {os.path.relpath(out, ROOT)}")
                continue
            expect = {"screens": [{"index": i, "reference": os.path.join(REFERENCES, f"{name}-{i}.png"),
                                   "tolerance": 8, "max_off": 0.002} for i in screens]}
            with open(os.path.join(case, "expect.json"), "w") as f:
                json.dump(expect, f)
            try:
                problems = runner.case(case)
            except (RuntimeError, ValueError, OSError) as e:
                problems = [str(e)]
            print(f"{'ok  ' if not problems else 'FAIL'} {name} ({os.path.relpath(doc, ROOT)})")
            for p in problems:
                print(f"     {p}")
            failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
