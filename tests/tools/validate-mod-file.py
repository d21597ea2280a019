#!/usr/bin/env python3
"""Checks mod files against the published JSON Schema, printing each place
that does not match:  validate-mod-file.py SCHEMA FILE..."""
import json
import sys

import jsonschema

with open(sys.argv[1], encoding="utf-8") as schema_file:
    schema = json.load(schema_file)
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
status = 0
for name in sys.argv[2:]:
    with open(name, encoding="utf-8") as mod_file:
        document = json.load(mod_file)
    for error in validator.iter_errors(document):
        print(f"{name}: /{'/'.join(map(str, error.absolute_path))}: {error.message}")
        status = 1
sys.exit(status)
