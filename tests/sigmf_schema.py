#!/usr/bin/python3
# Validates every file that kalimber --sigmf writes for the example session
# against SigMF's published schemas, and each collection's hashes against its files.
import glob, hashlib, json, os, subprocess, sys, tempfile

import jsonschema

kalimber, make_session, schemas = sys.argv[1:4]
launcher = os.environ.get("KALIMBER_LAUNCHER", "").split()
meta_schema = json.load(open(os.path.join(schemas, "sigmf-schema.json")))
collection_schema = json.load(open(os.path.join(schemas, "collection-schema.json")))
# SigMF's text (its SigMF Recording Objects) recommends core:streams
# as {"name", "hash"} objects, and tuples are to go in 2.0; the published
# collection schema still lists only the tuples. It is amended for that alone.
streams = collection_schema["properties"]["collection"]["properties"]["core:streams"]
streams["items"]["anyOf"].append({"type": "object", "required": ["name", "hash"],
                                  "properties": {"name": {"type": "string"}, "hash": {"type": "string"}}})
validator = jsonschema.Draft202012Validator
with tempfile.TemporaryDirectory() as scratch:
    session = os.path.join(scratch, "session")
    subprocess.run([make_session, session], check=True)
    run = subprocess.run(launcher + [kalimber, "-q", "--sigmf", session])
    assert run.returncode == 0, f"kalimber --sigmf exited {run.returncode}"
    metas = sorted(glob.glob(os.path.join(session, "*.sigmf-meta")))
    collections = sorted(glob.glob(os.path.join(session, "*.sigmf-collection")))
    assert len(metas) == 30 and len(collections) == 2, (len(metas), len(collections))
    bad = 0
    for path in metas:
        for error in validator(meta_schema).iter_errors(json.load(open(path, encoding="utf-8"))):
            print(f"{os.path.basename(path)}: {error.message}")
            bad += 1
    for path in collections:
        collection = json.load(open(path, encoding="utf-8"))
        for error in validator(collection_schema).iter_errors(collection):
            print(f"{os.path.basename(path)}: {error.message}")
            bad += 1
        for stream in collection["collection"]["core:streams"]:
            meta = os.path.join(session, stream["name"] + ".sigmf-meta")
            if hashlib.sha512(open(meta, "rb").read()).hexdigest() != stream["hash"]:
                print(f"{os.path.basename(path)}: the hash of {stream['name']} is not its file's")
                bad += 1
    print(f"{len(metas)} .sigmf-meta against sigmf-schema.json v1.2.5, {len(collections)} .sigmf-collection "
          f"against collection-schema.json v1.2.5: {bad} errors")
    sys.exit(1 if bad else 0)
