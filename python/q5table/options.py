# SPDX-License-Identifier: MIT
"""The option keys as the library lists them: the text of its option "Q5TOptionList"."""

from __future__ import annotations

from typing import List, NamedTuple


class OptionKey(NamedTuple):
    """A key the library answers, or one of the instrument SDK's keys it passes on and
    relies on. ``key`` may stand for a family of keys, its variable part in angle brackets
    ("Q5TFlash_<id>")."""

    key: str
    owner: str  # "table", "library" or "instrument"
    readable: bool
    settable: bool
    before_opening: bool  # a setting that opening a table reads: set it before the first call
    form: str  # the form of its value
    meaning: str


def parse_option_list(text: str) -> List[OptionKey]:
    """The keys of the text of "Q5TOptionList": a line a key of five fields separated by
    tabs (key, owner, access, form, meaning); lines of another shape are left out."""
    keys = []
    for line in text.split("\n"):
        fields = line.split("\t")
        if len(fields) != 5 or not fields[0]:
            continue
        access = fields[2].split()
        keys.append(OptionKey(key=fields[0], owner=fields[1], readable="get" in access,
                              settable="set" in access, before_opening="opening" in access,
                              form=fields[3], meaning=fields[4]))
    return keys
