#!/usr/bin/env python3
"""The UI half of check_layers.py on small page trees: what it must refuse and what it lets by."""

import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_layers  # noqa: E402

# Every tree holds these modules; a case adds one importing file and says what it should find.
BASE = {
    "model/plan.ts": "export type Cue = { id: string };\n",
    "ui/Dialog.tsx": "export const Dialog = () => null;\n",
    "plan/timeMath.ts": "import type { Cue } from '../model/plan';\nexport const t = 1;\n",
    "features/main/MainView.tsx": "export const MainView = () => null;\n",
    "features/timeline/TimelineView.tsx": "export const TimelineView = () => null;\n",
    "features/showTools/ShowTools.tsx": "export const ShowTools = () => null;\n",
    "link/vmixLink.ts": "export class VmixLink {}\n",
    "services/showServices.ts": "export const createShowServices = () => null;\n",
}

CASES = [
    # (name, file, its text, a piece of the offence or None when it must pass)
    ("service reaches a view", "playback/rules.ts",
     "import { TimelineView } from '../features/timeline/TimelineView';\n",
     "playback/ imports features/timeline/"),
    ("bridge reaches a widget", "bridge/contract.ts",
     "import type { Dialog } from '../ui/Dialog';\n", "bridge/ imports ui/"),
    ("a multi-line import still counts", "vmix/send.ts",
     "import {\n  TimelineView,\n} from '../features/timeline/TimelineView';\n",
     "vmix/send.ts:3: vmix/ imports features/timeline/"),
    ("the services reach a view", "services/wire.ts",
     "import { MainView } from '../features/main/MainView';\n", "services/ imports features/main/"),
    ("the link reaches the services that build it", "link/feed.ts",
     "import { createShowServices } from '../services/showServices';\n",
     "link/ imports services/"),
    ("a feature reaches the shell", "features/timeline/followRow.ts",
     "import { MainView } from '../main/MainView';\n", "features/timeline/ imports features/main/"),
    ("a feature sideways off its table", "features/showTools/pop.ts",
     "import { TimelineView } from '../timeline/TimelineView';\n",
     "features/showTools/ imports features/timeline/"),
    ("a folder without a row uses nothing", "widgets/Button.tsx",
     "import type { Cue } from '../model/plan';\n", "widgets/ imports model/"),
    ("a type-only circle", "plan/cueLength.ts",
     "import { t } from './rowLayout';\nexport const c = t;\n", "import circle"),
    ("a feature along its table", "features/timeline/Row.tsx",
     "import { ShowTools } from '../showTools/ShowTools';\n"
     "import { t } from '../../plan/timeMath';\n",
     None),
    ("the services build on the link and the plan rules", "services/wire.ts",
     "import { VmixLink } from '../link/vmixLink';\nimport { t } from '../plan/timeMath';\n", None),
    ("the shell uses every feature", "features/main/Side.tsx",
     "import { TimelineView } from '../timeline/TimelineView';\n", None),
    ("a test checks across the layers", "catalog/__tests__/sent.test.ts",
     "import { MainView } from '../../features/main/MainView';\n", None),
    ("the entry uses everything", "App.tsx",
     "import { MainView } from './features/main/MainView';\n", None),
]


class UiLayers(unittest.TestCase):
    def test_cases(self):
        for name, file, text, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                src = pathlib.Path(folder) / "frontend" / "src"
                files = dict(BASE)
                files[file] = text
                if name == "a type-only circle":
                    files["plan/rowLayout.ts"] = (
                        "import type { c } from './cueLength';\nexport const t = 2;\n"
                    )
                for path, body in files.items():
                    (src / path).parent.mkdir(parents=True, exist_ok=True)
                    (src / path).write_text(body, encoding="utf-8")
                offences = check_layers.check_ui_imports(pathlib.Path(folder))
                if expected is None:
                    self.assertEqual(offences, [])
                else:
                    self.assertTrue(any(expected in o for o in offences), offences)

    def test_tables_have_no_circle(self):
        self.assertEqual(check_layers.table_circles(check_layers.UI_BELOW), [])
        self.assertEqual(check_layers.table_circles(check_layers.UI_FEATURE_USES), [])
        self.assertEqual(check_layers.table_circles({"a": ["b"], "b": ["a"], "c": []}), ["a", "b"])


if __name__ == "__main__":
    unittest.main()
