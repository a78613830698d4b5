"""Reads a DBF file with dbfread (an independent reader) and prints its
records as JSON: {"live": [[value, ...], ...], "deleted": [[...], ...]},
dates as YYYY-MM-DD. Used by DumpOracleTest to check kvr-cli dump --json."""
import datetime
import json
import sys

from dbfread import DBF


def plain(value):
    if isinstance(value, datetime.date):
        return value.isoformat()
    return value


table = DBF(sys.argv[1], encoding="cp1252", load=False, ignore_missing_memofile=True)
names = table.field_names
print(json.dumps({
    "live": [[plain(r[n]) for n in names] for r in table],
    "deleted": [[plain(r[n]) for n in names] for r in table.deleted],
}))
