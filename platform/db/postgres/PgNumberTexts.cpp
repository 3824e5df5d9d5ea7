/*
 * Builds the text of PL/pgSQL statements that put the T-SQL style value-to-text functions on the
 * server. If dpx_textsource(text,text) is missing, it creates the whole set: the dpx_totext
 * overloads (one per value type), the helpers they call, the dpx_jointrim overloads, and
 * dpx_textsource, which is created last. It then reads the stored source of two dpx_totext
 * overloads left by an earlier set and replaces each one that lacks its current form. The two
 * macros hold those two definitions, so creating and replacing use the same text. %1 becomes
 * kNumberTextState, the error code dpx_numtext raises for a source it does not know.
 */
#include "PgNumberTexts.h"

namespace pgdb {

// A char value CAST to a text keeps its padding (the server's cast to text drops it).
#define DPX_CHAR_TO_TEXT \
    "dpx_totext(v bpchar, s text, ty text) returns text language sql immutable as " \
    "$f$ select case when v is null then null else format('%s', v) end $f$; "

// A datetime CAST to a text as T-SQL writes it, whatever the statement shows of its type:
// 'Jan  2 2024  1:05PM'.
#define DPX_DATETIME_TO_TEXT \
    "dpx_totext(v timestamp, s text, ty text) returns text language sql immutable as " \
    "$f$ select to_char(v, 'Mon ') || lpad(to_char(v, 'FMDD'), 2) || to_char(v, ' YYYY ') || lpad(to_char(v, 'FMHH12'), 2) " \
    "|| to_char(v, ':MIAM') $f$; "

// dpx_totext picks its path by the source hint s; only the int and bigint overloads let
// dpx_textfit answer "*". For example, 123 as varchar(2) gives n = 2 and a length of 3, and the
// type starts with 'v', so the result is '*'. dpx_floattext takes e = floor(log|v|) and rounds the
// mantissa to five decimals. For 1234567, e = 6 and m = 1.23457, so the result is '1.23457e+006'.
// For 9.999999, m rounds to 10, so the code divides it by 10 and raises e to 1. For 0.5, e = -1,
// so the value is rounded to 6 places and its zeros are trimmed, giving '0.5'.
QString NumberTextFunctions()
{
    // dpx_textfit(text, star, type): the text, or where it is longer than the type's length
    // (30 where none is named) "*" where star allows it and the type is no national one, else
    // the overflow. dpx_numtext(v, source): a number's text by its source type. dpx_floattext(v):
    // a float in six significant digits, from 10^6 on and below 10^-4 as m.mmmmme+nnn.
    return QStringLiteral(
        "if to_regprocedure('dpx_textsource(text,text)') is null then "
        "create function dpx_textfit(r text, star boolean, ty text) returns text language plpgsql immutable as $f$ "
        "declare n integer := coalesce(substring(ty from '[(]([0-9]+)')::integer, 30); "
        "begin "
        "if r is null or length(r) <= n then return r; end if; "
        "if star and left(ty, 1) <> 'n' then return '*'; end if; "
        "raise exception using errcode = '22003', message = 'numeric field overflow'; "
        "end $f$; "
        "create function dpx_floattext(v double precision) returns text language plpgsql immutable as $f$ "
        "declare e integer; m numeric; r text; "
        "begin "
        "if v is null then return null; end if; "
        "if v = 0 then return '0'; end if; "
        "e := floor(log(abs(v::numeric))); "
        "m := round(v::numeric / 10::numeric ^ e, 5); "
        "if abs(m) >= 10 then m := round(m / 10, 5); e := e + 1; end if; "
        "if e < -4 or e >= 6 then "
        "r := rtrim(rtrim(m::text, '0'), '.'); "
        "return r || 'e' || case when e < 0 then '-' else '+' end || lpad(abs(e)::text, 3, '0'); "
        "end if; "
        "r := round(v::numeric, 5 - e)::text; "
        "if position('.' in r) > 0 then r := rtrim(rtrim(r, '0'), '.'); end if; "
        "return r; "
        "end $f$; "
        "create function dpx_numtext(v numeric, s text) returns text language plpgsql immutable as $f$ "
        "begin "
        "if v is null then return null; end if; "
        "if s in ('column', 'bigint') then return v::text; end if; "
        "if s = 'money' then return round(v, 2)::text; end if; "
        "if s = 'float' then return dpx_floattext(v::double precision); end if; "
        "if s like 'decimal(%' then return round(v, split_part(rtrim(s, ')'), ',', 2)::integer)::text; end if; "
        "raise exception using errcode = '%1', message = 'number type not known'; "
        "end $f$; "
        "create function dpx_totext(v integer, s text, ty text) returns text language sql immutable as "
        "$f$ select case when v is null then null when s in ('int', 'int?', 'column') then dpx_textfit(v::text, true, ty) "
        "else dpx_textfit(dpx_numtext(v::numeric, s), false, ty) end $f$; "
        "create function dpx_totext(v smallint, s text, ty text) returns text language sql immutable as "
        "$f$ select dpx_totext(v::integer, s, ty) $f$; "
        "create function dpx_totext(v bigint, s text, ty text) returns text language sql immutable as "
        "$f$ select case when v is null then null when s in ('int', 'int?', 'column', 'bigint') then dpx_textfit(v::text, s = 'int', ty) "
        "else dpx_textfit(dpx_numtext(v::numeric, s), false, ty) end $f$; "
        "create function dpx_totext(v numeric, s text, ty text) returns text language sql immutable as "
        "$f$ select dpx_textfit(dpx_numtext(v, s), false, ty) $f$; "
        "create function dpx_totext(v double precision, s text, ty text) returns text language sql immutable as "
        "$f$ select case when v is null then null when s in ('float', 'column') then dpx_textfit(dpx_floattext(v), false, ty) "
        "else dpx_textfit(dpx_numtext(v::numeric, s), false, ty) end $f$; "
        "create function dpx_totext(v real, s text, ty text) returns text language sql immutable as "
        "$f$ select dpx_totext(v::double precision, s, ty) $f$; "
        "create function " DPX_CHAR_TO_TEXT
        "create function dpx_totext(v text, s text, ty text) returns text language sql immutable as $f$ select v $f$; "
        "create function " DPX_DATETIME_TO_TEXT
        "create function dpx_totext(v date, s text, ty text) returns text language sql immutable as $f$ select v::text $f$; "
        "create function dpx_jointrim(v text, lit text) returns text language sql immutable as $f$ select rtrim(v) $f$; "
        "create function dpx_jointrim(v numeric, lit text) returns text language sql immutable as "
        "$f$ select rtrim(lit::numeric::text) $f$; "
        "create function dpx_jointrim(v double precision, lit text) returns text language sql immutable as "
        "$f$ select rtrim(lit::numeric::text) $f$; "
        "create function dpx_jointrim(v integer, lit text) returns text language sql immutable as "
        "$f$ select rtrim(lit::integer::text) $f$; "
        "create function dpx_jointrim(v bigint, lit text) returns text language sql immutable as "
        "$f$ select rtrim(lit::bigint::text) $f$; "
        "create function dpx_textsource(hint text, source text) returns text language plpgsql stable as $f$ "
        "declare h text collate \"C\" := hint; ref text collate \"C\" := split_part(h, '|', 2); q text collate \"C\" := ''; "
        "col text collate \"C\"; t text collate \"C\"; rel text collate \"C\"; c text; "
        "begin "
        "if source <> 'column' or position(',' in ref) > 0 then return source; end if; "
        "col := lower(regexp_replace(ref, '^.*[.]', '')); "
        "if position('.' in ref) > 0 then q := lower(split_part(ref, '.', 1)); end if; "
        "foreach t in array string_to_array(split_part(h, '|', 1), ',') loop "
        "rel := lower(regexp_replace(split_part(t, ' ', 1), '^.*[.]', '')); "
        "continue when q <> '' and q <> lower(coalesce(nullif(split_part(t, ' ', 2), ''), rel)); "
        "select col_description(x.attrelid, x.attnum) into c from pg_attribute x "
        "where x.attrelid = to_regclass(quote_ident(rel)) and x.attname = col and x.attnum > 0 and not x.attisdropped; "
        "if c ~ ' (small)?money( |$)' then return 'money'; end if; "
        "end loop; "
        "return source; "
        "end $f$; "
        "end if; "
        // A set made by an earlier release gave a NULL char value to a CAST to a text as ''.
        "if position('case' in coalesce((select prosrc from pg_proc "
        "where oid = to_regprocedure('dpx_totext(bpchar,text,text)')), 'case')) = 0 then "
        "create or replace function " DPX_CHAR_TO_TEXT
        "end if; "
        // ... and a datetime whose type the statement did not show (a subquery's) as its number.
        "if position('dpx_numtext' in coalesce((select prosrc from pg_proc "
        "where oid = to_regprocedure('dpx_totext(timestamp,text,text)')), '')) > 0 then "
        "create or replace function " DPX_DATETIME_TO_TEXT
        "end if; ")
        .arg(QLatin1String(kNumberTextState));
}

} // namespace pgdb
