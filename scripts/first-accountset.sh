#!/usr/bin/env bash
# Usage: scripts/first-accountset.sh PROGRAM_FOLDER
# On a program folder whose registry lists no account set yet, restores the build's sample
# account set (backdata/materialdbsample) as "sample" and registers it as 示例工地, the way the
# account-set dialog restores a backup. A registry that already lists an account set is left as
# it is (a second workstation of a server that has the sample, or a folder used before).
# Whenever the registry lists the sample, the folder gets its bill print templates
# (log/printsetting.ini) unless it has chosen them already, as the system settings form would
# choose them: the sample writes receipts with a unit price and an amount, so the
# finished-goods receipt and the plain issue. The templates are settings of the folder, not of
# the server, so every workstation needs its own.
# The statements run through the folder's dpxsql, which reaches the account sets as the program
# does: on the folder's own files, or on the server of the folder's connection settings
# (log/adolinksetting.ini, saved under 连接) with their login.
set -euo pipefail
dir=$(cd "${1:?usage: $0 PROGRAM_FOLDER}" && pwd)
sql="$dir/dpxsql"
count() { printf '%s\n' "$1" | "$sql" "$dir" | tail -1; }
if ! listed=$(count "select count(*) as n from dbo.sysobjects where id = object_id(N'[dbo].[materialdblist]')"); then
  echo "The account sets could not be reached with the connection settings of $dir/log/adolinksetting.ini" \
       "(the reason is above). Correct them under 连接 in the program ($dir/depotrix) and run this again." >&2
  exit 1
fi
restore=1
if [ "$listed" != "0" ]; then
  [ "$(count "select count(*) as n from materialdblist")" != "0" ] && restore=0
else
  printf '%s\n' "CREATE TABLE [dbo].[materialdblist] ([fid] [int] IDENTITY (1, 1) NOT NULL ,[accname] [varchar] (50) COLLATE Chinese_PRC_CI_AS NOT NULL ,[dbname] [varchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,[remark] [varchar] (100) COLLATE Chinese_PRC_CI_AS NULL ) ON [PRIMARY]" | "$sql" "$dir"
fi
if [ "$restore" = 1 ]; then
  db="$dir/Database"
  printf '%s\n' \
    "RESTORE DATABASE sample FROM DISK ='$dir/backdata/materialdbsample' with file=1,replace,MOVE 'materialdb_data' TO '$db/sample_data.mdf',MOVE 'materialdB_Log' TO '$db/sample_log.ldf'" \
    "insert into Master..materialdblist(accname,dbname,remark) values('示例工地','sample','示例帐套')" | "$sql" "$dir"
fi
if [ "$(count "select count(*) as n from materialdblist where dbname='sample'")" = "0" ]; then
  echo "The registry lists account sets but not the sample; nothing was changed."
  exit 0
fi
mkdir -p "$dir/log"
ini="$dir/log/printsetting.ini"
if ! grep -qx '\[sample\]' "$ini" 2>/dev/null; then
  printf '\n[sample]\nimbillprint=%s\nexbillprint=%s\n' '材料入库单（成品型）.prt' '材料出库单（普通型）.prt' >> "$ini"
fi
if [ "$restore" = 1 ]; then
  echo "Registered the sample account set 示例工地 (database sample); log in as admin, password tulip."
else
  echo "The sample account set 示例工地 is registered already; this folder's print templates are chosen. Log in as admin, password tulip."
fi
