#!/usr/bin/env python3
"""Reads a running program's windows through the accessibility bus (AT-SPI), as a screen reader
does, and prints every object of the program with the given process id as one JSON list:

  {"role": "combo box", "name": "...", "description": "...", "text": "..." or null,
   "value": 50.0 or null, "labelledBy": ["..."], "showing": true, "enabled": true, "focused": false,
   "extents": [x, y, w, h]}

"text" is what the object's Text interface holds (null: it has none); "value" is its Value
interface's current value (null: it has none); "extents" its place on the screen. With --showing
the objects that are not on the screen are left out with everything under them. Exit status 0 when the
program was found on the bus, 3 when it was not (the list is then empty), 2 when pyatspi is missing.

Usage: readaccessible.py [--showing] PID
"""
import json
import sys

try:
    import pyatspi
except ImportError as error:  # the package python3-pyatspi
    print("pyatspi cannot be imported: %s" % error, file=sys.stderr)
    sys.exit(2)


def describe(accessible):
    try:
        text_interface = accessible.queryText()
        text = text_interface.getText(0, -1)
    except NotImplementedError:
        text = None
    try:
        value = accessible.queryValue().currentValue
    except NotImplementedError:
        value = None
    labels = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            labels += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    try:
        extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        place = [extents.x, extents.y, extents.width, extents.height]
    except NotImplementedError:
        place = None
    return {
        "extents": place,
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "description": accessible.description,
        "text": text,
        "value": value,
        "labelledBy": labels,
        "showing": accessible.getState().contains(pyatspi.STATE_SHOWING),
        "enabled": accessible.getState().contains(pyatspi.STATE_SENSITIVE),
        "focused": accessible.getState().contains(pyatspi.STATE_FOCUSED),
    }


def walk(accessible, found, showing_only, depth=0):
    if accessible is None or depth > 40:
        return
    described = describe(accessible)
    if showing_only and not described["showing"]:
        return
    found.append(described)
    for child in accessible:
        walk(child, found, showing_only, depth + 1)


def main():
    showing_only = "--showing" in sys.argv[1:]
    pid = int([a for a in sys.argv[1:] if a != "--showing"][0])
    desktop = pyatspi.Registry.getDesktop(0)
    found = []
    for application in desktop:
        if application is not None and application.get_process_id() == pid:
            for window in application:
                walk(window, found, showing_only)
            print(json.dumps(found, ensure_ascii=False))
            return 0
    print("[]")
    return 3


if __name__ == "__main__":
    sys.exit(main())
