# SPDX-License-Identifier: MIT
"""The option keys come from the library's own list ("Q5TOptionList"), and the host guide
names no key the library does not list."""

import os
import re

from conftest import SOURCE_ROOT

from q5table import OptionKey
from q5table.options import parse_option_list


def _listed(keys, key):
    """Whether `key` is listed, itself or as one of a family ("Q5TFlash_<id>", "<id>")."""
    for entry in keys:
        if entry.key == key:
            return True
        if "<" not in entry.key:
            continue
        prefix = entry.key[: entry.key.index("<")]
        rest = key[len(prefix):]
        if key.startswith(prefix) and rest.isdigit() and (prefix or 5000 <= int(rest) <= 5999):
            return True
    return False


def test_the_list_is_the_librarys_a_key_a_line(table):
    text = table.option("Q5TOptionList")
    keys = table.option_list()
    assert len(keys) == len([line for line in text.split("\n") if line])
    assert all(isinstance(key, OptionKey) for key in keys)
    by_key = {key.key: key for key in keys}
    assert by_key["Q5TFlashBlock"][:5] == ("Q5TFlashBlock", "table", True, True, False)
    assert by_key["Q5TFlashRepair"].readable and not by_key["Q5TFlashRepair"].settable
    assert by_key["Q5TUseableWithoutQ5"].before_opening
    assert by_key["Q5TOptionList"].meaning
    assert _listed(keys, "Q5TFlash_3000") and _listed(keys, "5030")
    assert not _listed(keys, "Q5TFlashBlok") and not _listed(keys, "6030")


def test_lines_of_another_shape_are_left_out():
    text = "A\ttable\tget set\tform\tmeaning\nbroken\tline\n\tno key\tget\tx\ty\n" \
           "B\tlibrary\tset opening\tyes|no\tsetting\n"
    assert parse_option_list(text) == [
        OptionKey("A", "table", True, True, False, "form", "meaning"),
        OptionKey("B", "library", False, True, True, "yes|no", "setting"),
    ]


def test_the_host_guide_names_only_listed_keys(table):
    with open(os.path.join(SOURCE_ROOT, "docs", "host-guide.md"), encoding="utf-8") as guide:
        text = guide.read()
    section = text[text.index("## 4. Options worth knowing"):text.index("## 5. Errors")]
    rows = [line for line in section.split("\n") if line.startswith("| `")]
    named = set()
    for row in rows:
        # The keys of the first column, not a value set with one ("Reset" = "All").
        column = re.sub(r'= `"[^"]*"`', "", row.split("|")[1])
        named.update(re.findall(r'`"([^"]+)"`', column))
    assert len(named) > 20
    keys = table.option_list()
    assert sorted(key for key in named if not _listed(keys, key)) == []
