#!/usr/bin/env python3
"""Validates JSON documents against a JSON Schema: validate_json.py SCHEMA FILE... (exit 1 on the first invalid)."""
import json
import sys

import jsonschema

schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft7Validator.check_schema(schema)
validator = jsonschema.Draft7Validator(schema)
status = 0
for name in sys.argv[2:]:
    errors = sorted(validator.iter_errors(json.load(open(name, encoding="utf-8"))), key=lambda e: list(e.path))
    for error in errors[:5]:
        print(f"{name}: {'/'.join(map(str, error.path))}: {error.message}", file=sys.stderr)
    status = status or (1 if errors else 0)
sys.exit(status)
