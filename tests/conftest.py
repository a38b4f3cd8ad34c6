import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))

from engine import DataFusionBackend, new_context  # noqa: E402


@pytest.fixture
def backend():
    """A DataFusion backend over an empty session with `kiv_stop_gradient`."""
    return DataFusionBackend(new_context())
