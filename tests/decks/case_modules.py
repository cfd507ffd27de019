"""Loading another folder's deck runner (run_case.py) as a module, to reuse its runs and checks."""
import importlib.machinery
import os
import sys
import types

DECKS = os.path.dirname(os.path.abspath(__file__))


def load_case(folder):
    """The run_case.py of the deck folder, loaded once under the name <folder>_cases."""
    name = folder.replace("/", "_") + "_cases"
    if name in sys.modules:
        return sys.modules[name]
    path = os.path.join(DECKS, folder, "run_case.py")
    loader = importlib.machinery.SourceFileLoader(name, path)
    module = types.ModuleType(name)
    module.__file__ = path
    module.__loader__ = loader
    sys.modules[name] = module
    loader.exec_module(module)
    return module
