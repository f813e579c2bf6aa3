"""Writing a transcript case's folder, or checking it against what would be written: the
one piece the composers beside this file share."""
import os
import shutil


def _on_disk(folder):
    """Every file and link under folder, as paths relative to it."""
    found = set()
    for root, dirs, files in os.walk(folder):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(root, d))]:
            found.add(os.path.relpath(os.path.join(root, name), folder))
    return found


def write_or_check(folder, files, links, check_only):
    """files: {relative path: bytes}; links: {relative path: target}. Writes the folder
    afresh, or (check_only) reports each file that differs, is missing or should not be
    there, and returns whether the folder is exactly as it would be written."""
    name = os.path.basename(folder)
    if not check_only:
        shutil.rmtree(folder, ignore_errors=True)
        for rel, content in files.items():
            path = os.path.join(folder, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content)
        for rel, target in links.items():
            path = os.path.join(folder, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            os.symlink(target, path)
        return True

    ok = True
    for rel, content in files.items():
        try:
            with open(os.path.join(folder, rel), "rb") as f:
                same = f.read() == content
        except FileNotFoundError:
            same = False
        if not same:
            print(f"differs: {name}/{rel}")
            ok = False
    for rel, target in links.items():
        path = os.path.join(folder, rel)
        if not os.path.islink(path) or os.readlink(path) != target:
            print(f"differs: {name}/{rel}")
            ok = False
    for rel in sorted(_on_disk(folder) - set(files) - set(links)):
        print(f"not written by the composer: {name}/{rel}")
        ok = False
    return ok
