// The Jet functions and the translator's helpers on PostgreSQL, with the results of their
// SQLite twins in JetFunctions.cpp: dates are text 'yyyy-MM-dd HH:mm:ss' or 'yyyy-MM-dd',
// read also as 'yyyy-M-d', 'yyyy/M/d', 'M/d/yyyy', ISO 'T' times and day serials (day 0 =
// 1899-12-30); Null in gives Null out (Nz and '&' excepted); Round, CInt and CLng round half
// to even, as Jet does. The translator calls them as jet_<name>, with every text argument
// passed through jet_t() and every number through jet_n(), so one signature each suffices.
// jet_t() writes a number as Jet does ("2"), jet_sqlt() as SQLite's own functions do ("2.0"
// for a whole REAL), for length(), substr(), group_concat() ….
// now(), date() and time() read the session setting lensora.clock when it is set (a fixed
// clock), the server's clock otherwise.
#include "data/JetSql.h"

namespace {

// Statements separated by a line holding only "--;;".
const char *kLibrary = R"SQL(
CREATE EXTENSION IF NOT EXISTS citext
--;;
CREATE EXTENSION IF NOT EXISTS pg_trgm
--;;
CREATE OR REPLACE FUNCTION jet_t(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 $$
--;;
CREATE OR REPLACE FUNCTION jet_t(bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1::text $$
--;;
CREATE OR REPLACE FUNCTION jet_t(integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1::text $$
--;;
CREATE OR REPLACE FUNCTION jet_t(numeric) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT trim_scale($1)::text $$
--;;
CREATE OR REPLACE FUNCTION jet_t(double precision) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN $1 = trunc($1) AND abs($1) < 1e15 THEN trunc($1)::bigint::text ELSE trim_scale($1::numeric)::text END $$
--;;
CREATE OR REPLACE FUNCTION jet_t(boolean) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1::integer::text $$
--;;
CREATE OR REPLACE FUNCTION jet_sqlt(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 $$
--;;
CREATE OR REPLACE FUNCTION jet_sqlt(bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1::text $$
--;;
CREATE OR REPLACE FUNCTION jet_sqlt(integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1::text $$
--;;
CREATE OR REPLACE FUNCTION jet_sqlt(double precision) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN $1 = trunc($1) AND abs($1) < 1e15 THEN trunc($1)::bigint::text || '.0' ELSE trim_scale($1::numeric)::text END $$
--;;
CREATE OR REPLACE FUNCTION jet_sqlt(numeric) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT jet_sqlt($1::double precision) $$
--;;
CREATE OR REPLACE FUNCTION jet_s(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, '') $$
--;;
CREATE OR REPLACE FUNCTION jet_s(bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(jet_t($1), '') $$
--;;
CREATE OR REPLACE FUNCTION jet_s(integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(jet_t($1), '') $$
--;;
CREATE OR REPLACE FUNCTION jet_s(numeric) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(jet_t($1), '') $$
--;;
CREATE OR REPLACE FUNCTION jet_s(double precision) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(jet_t($1), '') $$
--;;
CREATE OR REPLACE FUNCTION jet_s(boolean) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(jet_t($1), '') $$
--;;
CREATE OR REPLACE FUNCTION jet_isnum(text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT $1 ~ '^\s*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?\s*$' $$
--;;
CREATE OR REPLACE FUNCTION jet_isint(text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT $1 ~ '^\s*[-+]?[0-9]{1,18}\s*$' $$
--;;
CREATE OR REPLACE FUNCTION jet_n(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 $$
--;;
CREATE OR REPLACE FUNCTION jet_n(text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  IF $1 IS NULL THEN RETURN NULL; END IF;
  IF NOT jet_isnum($1) THEN RAISE EXCEPTION 'type mismatch: ''%'' is not a number', $1; END IF;
  RETURN btrim($1)::double precision;
END $$
--;;
CREATE OR REPLACE FUNCTION jet_truth(boolean) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 $$
--;;
CREATE OR REPLACE FUNCTION jet_truth(double precision) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 <> 0 $$
--;;
CREATE OR REPLACE FUNCTION jet_truth(text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN $1 IS NULL THEN NULL WHEN jet_isnum($1) THEN btrim($1)::double precision <> 0 ELSE false END $$
--;;
CREATE OR REPLACE FUNCTION jet_now() RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT coalesce(nullif(current_setting('lensora.clock', true), ''), to_char(clock_timestamp()::timestamp, 'YYYY-MM-DD HH24:MI:SS')) $$
--;;
CREATE OR REPLACE FUNCTION jet_date() RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT left(jet_now(), 10) $$
--;;
CREATE OR REPLACE FUNCTION jet_time() RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT substr(jet_now(), 12, 8) $$
--;;
CREATE OR REPLACE FUNCTION jet_roundeven(x double precision, n integer) RETURNS double precision LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE p double precision := power(10::double precision, n); s double precision := x * p; f double precision := floor(s); r double precision;
BEGIN
  IF abs(s - f - 0.5) < 1e-9 * greatest(1.0, abs(s)) THEN
    r := CASE WHEN f - 2 * floor(f / 2) = 0 THEN f ELSE f + 1 END;
  ELSE
    r := floor(s + 0.5);
  END IF;
  RETURN r / p;
END $$
--;;
CREATE OR REPLACE FUNCTION jet_dparse(s text, serial boolean, OUT ts timestamp, OUT has_time boolean) LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE m text[]; y int; mo int; d int; hh int := 0; mi int := 0; ss int := 0; ap text; v double precision; days double precision; secs double precision;
BEGIN
  ts := NULL; has_time := false;
  IF s IS NULL THEN RETURN; END IF;
  s := btrim(s, ' ');
  m := regexp_match(s, '^([0-9]{1,4})([-/])([0-9]{1,2})\2([0-9]{1,4})(?:[ T]+([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2})(?:\.[0-9]*)?)? *(AM|PM|Z)?)?$', 'i');
  IF m IS NOT NULL THEN
    IF length(m[1]) = 4 THEN y := m[1]::int; mo := m[3]::int; d := m[4]::int;
    ELSIF length(m[4]) = 4 THEN mo := m[1]::int; d := m[3]::int; y := m[4]::int;
    ELSE RETURN; END IF;
    IF m[5] IS NOT NULL THEN hh := m[5]::int; mi := m[6]::int; ss := coalesce(m[7]::int, 0); ap := upper(m[8]); has_time := true; END IF;
  ELSE
    m := regexp_match(s, '^([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2})(?:\.[0-9]*)?)? *(AM|PM|Z)?$', 'i');
    IF m IS NOT NULL THEN
      y := 1899; mo := 12; d := 30; hh := m[1]::int; mi := m[2]::int; ss := coalesce(m[3]::int, 0); ap := upper(m[4]); has_time := true;
    ELSIF serial AND jet_isnum(s) THEN
      v := s::double precision;
      IF abs(v) > 3e6 THEN has_time := false; RETURN; END IF;
      days := floor(v);
      secs := floor((v - days) * 86400.0 + 0.5);
      IF secs >= 86400 THEN days := days + 1; secs := secs - 86400; END IF;
      ts := timestamp '1899-12-30' + make_interval(days => days::int, secs => secs);
      has_time := secs <> 0;
      RETURN;
    ELSE
      RETURN;
    END IF;
  END IF;
  IF ap IN ('AM', 'PM') THEN
    IF hh < 1 OR hh > 12 THEN has_time := false; RETURN; END IF;
    hh := hh % 12 + CASE WHEN ap = 'PM' THEN 12 ELSE 0 END;
  END IF;
  IF y < 1 OR mo < 1 OR mo > 12 OR d < 1 OR d > extract(day FROM make_date(y, mo, 1) + interval '1 month' - interval '1 day')
     OR hh > 23 OR mi > 59 OR ss > 59 THEN
    has_time := false; RETURN;
  END IF;
  ts := make_timestamp(y, mo, d, hh, mi, ss);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_dateof(v text, fn text, OUT ts timestamp, OUT has_time boolean) LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  SELECT p.ts, p.has_time INTO ts, has_time FROM jet_dparse(v, true) p;
  IF ts IS NULL THEN RAISE EXCEPTION '%: ''%'' is not a date', fn, v; END IF;
END $$
--;;
CREATE OR REPLACE FUNCTION jet_dtext(ts timestamp, has_time boolean) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
  IF extract(year FROM ts) < 100 OR extract(year FROM ts) > 9999 THEN RAISE EXCEPTION 'date out of range'; END IF;
  IF has_time OR ts::time <> time '00:00' THEN RETURN to_char(ts, 'YYYY-MM-DD HH24:MI:SS'); END IF;
  RETURN to_char(ts, 'YYYY-MM-DD');
END $$
--;;
CREATE OR REPLACE FUNCTION jet_interval(iv text, fn text) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE k text := lower(btrim(iv));
BEGIN
  IF k IN ('yyyy', 'q', 'm', 'y', 'd', 'w', 'ww', 'h', 'n', 's') THEN RETURN k; END IF;
  RAISE EXCEPTION '%: invalid interval ''%''', fn, iv;
END $$
--;;
CREATE OR REPLACE FUNCTION jet_weekday_of(ts timestamp, firstday integer) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT ((extract(dow FROM $1)::integer - ($2 - 1) + 7) % 7) + 1 $$
--;;
CREATE OR REPLACE FUNCTION jet_daynum(ts timestamp) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT ($1::date - date '1899-12-30')::bigint $$
--;;
CREATE OR REPLACE FUNCTION jet_weekstart(ts timestamp, firstday integer) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT jet_daynum($1) - (jet_weekday_of($1, $2) - 1) $$
--;;
CREATE OR REPLACE FUNCTION jet_secs(ts timestamp) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT extract(epoch FROM $1::time)::bigint $$
--;;
CREATE OR REPLACE FUNCTION jet_firstday(double precision) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN $1 IS NULL THEN 1 ELSE least(7, greatest(1, trunc($1)::integer)) END $$
--;;
CREATE OR REPLACE FUNCTION jet_dateadd(iv text, n double precision, v text) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
DECLARE k text := jet_interval(iv, 'DateAdd'); d record; c bigint;
BEGIN
  SELECT * INTO d FROM jet_dateof(v, 'DateAdd');
  IF abs(trunc(n)) > 1e8 THEN RAISE EXCEPTION 'date out of range'; END IF;
  c := trunc(n)::bigint;
  RETURN jet_dtext(CASE k
    WHEN 'yyyy' THEN d.ts + make_interval(months => (c * 12)::int)
    WHEN 'q' THEN d.ts + make_interval(months => (c * 3)::int)
    WHEN 'm' THEN d.ts + make_interval(months => c::int)
    WHEN 'ww' THEN d.ts + make_interval(days => (c * 7)::int)
    WHEN 'h' THEN d.ts + make_interval(hours => c::int)
    WHEN 'n' THEN d.ts + make_interval(mins => c::int)
    WHEN 's' THEN d.ts + make_interval(secs => c)
    ELSE d.ts + make_interval(days => c::int) END, d.has_time);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_datediff(iv text, a text, b text, firstday double precision DEFAULT NULL, firstweek double precision DEFAULT NULL)
RETURNS bigint LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE k text; x record; y record; fd integer := jet_firstday(firstday);
BEGIN
  IF iv IS NULL OR a IS NULL OR b IS NULL THEN RETURN NULL; END IF;
  k := jet_interval(iv, 'DateDiff');
  SELECT * INTO x FROM jet_dateof(a, 'DateDiff');
  SELECT * INTO y FROM jet_dateof(b, 'DateDiff');
  RETURN CASE k
    WHEN 'yyyy' THEN extract(year FROM y.ts) - extract(year FROM x.ts)
    WHEN 'q' THEN (extract(year FROM y.ts) * 4 + (extract(month FROM y.ts)::int - 1) / 3) - (extract(year FROM x.ts) * 4 + (extract(month FROM x.ts)::int - 1) / 3)
    WHEN 'm' THEN (extract(year FROM y.ts) * 12 + extract(month FROM y.ts)) - (extract(year FROM x.ts) * 12 + extract(month FROM x.ts))
    WHEN 'w' THEN (jet_daynum(y.ts) - jet_daynum(x.ts)) / 7
    WHEN 'ww' THEN (jet_weekstart(y.ts, fd) - jet_weekstart(x.ts, fd)) / 7
    WHEN 'h' THEN (jet_daynum(y.ts) * 24 + jet_secs(y.ts) / 3600) - (jet_daynum(x.ts) * 24 + jet_secs(x.ts) / 3600)
    WHEN 'n' THEN (jet_daynum(y.ts) * 1440 + jet_secs(y.ts) / 60) - (jet_daynum(x.ts) * 1440 + jet_secs(x.ts) / 60)
    WHEN 's' THEN (jet_daynum(y.ts) * 86400 + jet_secs(y.ts)) - (jet_daynum(x.ts) * 86400 + jet_secs(x.ts))
    ELSE jet_daynum(y.ts) - jet_daynum(x.ts) END;
END $$
--;;
CREATE OR REPLACE FUNCTION jet_part(k text, ts timestamp, fd integer) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE $1
    WHEN 'yyyy' THEN extract(year FROM $2)::integer
    WHEN 'q' THEN (extract(month FROM $2)::integer - 1) / 3 + 1
    WHEN 'm' THEN extract(month FROM $2)::integer
    WHEN 'y' THEN extract(doy FROM $2)::integer
    WHEN 'd' THEN extract(day FROM $2)::integer
    WHEN 'w' THEN jet_weekday_of($2, $3)
    WHEN 'ww' THEN ((jet_weekstart($2, $3) - jet_weekstart(date_trunc('year', $2), $3)) / 7 + 1)::integer
    WHEN 'h' THEN extract(hour FROM $2)::integer
    WHEN 'n' THEN extract(minute FROM $2)::integer
    ELSE floor(extract(second FROM $2))::integer END $$
--;;
CREATE OR REPLACE FUNCTION jet_datepart(iv text, v text, firstday double precision DEFAULT NULL, firstweek double precision DEFAULT NULL)
RETURNS integer LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE k text; d record;
BEGIN
  IF iv IS NULL OR v IS NULL THEN RETURN NULL; END IF;
  k := jet_interval(iv, 'DatePart');
  SELECT * INTO d FROM jet_dateof(v, 'DatePart');
  RETURN jet_part(k, d.ts, jet_firstday(firstday));
END $$
--;;
CREATE OR REPLACE FUNCTION jet_year(text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT jet_part('yyyy', (jet_dateof($1, 'year')).ts, 1) $$
--;;
CREATE OR REPLACE FUNCTION jet_month(text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT jet_part('m', (jet_dateof($1, 'month')).ts, 1) $$
--;;
CREATE OR REPLACE FUNCTION jet_day(text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT jet_part('d', (jet_dateof($1, 'day')).ts, 1) $$
--;;
CREATE OR REPLACE FUNCTION jet_hour(text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT jet_part('h', (jet_dateof($1, 'hour')).ts, 1) $$
--;;
CREATE OR REPLACE FUNCTION jet_minute(text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT jet_part('n', (jet_dateof($1, 'minute')).ts, 1) $$
--;;
CREATE OR REPLACE FUNCTION jet_second(text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT jet_part('s', (jet_dateof($1, 'second')).ts, 1) $$
--;;
CREATE OR REPLACE FUNCTION jet_weekday(text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT jet_part('w', (jet_dateof($1, 'weekday')).ts, 1) $$
--;;
CREATE OR REPLACE FUNCTION jet_weekday(text, double precision) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$
  SELECT jet_part('w', (jet_dateof($1, 'weekday')).ts, jet_firstday($2)) $$
--;;
CREATE OR REPLACE FUNCTION jet_datevalue(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$
  SELECT jet_dtext(date_trunc('day', (jet_dateof($1, 'DateValue')).ts), false) $$
--;;
CREATE OR REPLACE FUNCTION jet_timevalue(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$
  SELECT to_char((jet_dateof($1, 'TimeValue')).ts, 'HH24:MI:SS') $$
--;;
CREATE OR REPLACE FUNCTION jet_cdate(text) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
DECLARE d record;
BEGIN
  SELECT * INTO d FROM jet_dateof($1, 'CDate');
  RETURN jet_dtext(d.ts, d.has_time);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_dateserial(y double precision, m double precision, d double precision) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
DECLARE yy bigint := trunc(y); mm bigint := trunc(m); dd bigint := trunc(d);
BEGIN
  IF yy < 0 OR yy > 9999 OR abs(mm) > 120000 OR abs(dd) > 4000000 THEN RAISE EXCEPTION 'date out of range'; END IF;
  yy := CASE WHEN yy < 30 THEN 2000 + yy WHEN yy < 100 THEN 1900 + yy ELSE yy END;
  RETURN jet_dtext(make_timestamp(yy::int, 1, 1, 0, 0, 0) + make_interval(months => (mm - 1)::int) + make_interval(days => (dd - 1)::int), false);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_left(s text, n double precision) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
BEGIN
  IF n < 0 THEN RAISE EXCEPTION 'Left/Right: negative length'; END IF;
  RETURN left(s, least(trunc(n), 1e9)::integer);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_right(s text, n double precision) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
BEGIN
  IF n < 0 THEN RAISE EXCEPTION 'Left/Right: negative length'; END IF;
  RETURN right(s, least(trunc(n), 1e9)::integer);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_mid(s text, start double precision) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
BEGIN
  IF trunc(start) < 1 THEN RAISE EXCEPTION 'Mid: start before the first character'; END IF;
  RETURN substr(s, least(trunc(start), 1e9)::integer);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_mid(s text, start double precision, len double precision) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
BEGIN
  IF trunc(start) < 1 THEN RAISE EXCEPTION 'Mid: start before the first character'; END IF;
  IF trunc(len) < 0 THEN RAISE EXCEPTION 'Mid: negative length'; END IF;
  RETURN substr(s, least(trunc(start), 1e9)::integer, least(trunc(len), 1e9)::integer);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_len(text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT length($1)::bigint $$
--;;
CREATE OR REPLACE FUNCTION jet_trim(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT btrim($1, ' ') $$
--;;
CREATE OR REPLACE FUNCTION jet_ltrim(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT ltrim($1, ' ') $$
--;;
CREATE OR REPLACE FUNCTION jet_rtrim(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT rtrim($1, ' ') $$
--;;
CREATE OR REPLACE FUNCTION jet_ucase(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT upper($1) $$
--;;
CREATE OR REPLACE FUNCTION jet_lcase(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT lower($1) $$
--;;
CREATE OR REPLACE FUNCTION jet_instr(start double precision, s text, f text, cmp double precision) RETURNS bigint LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
DECLARE st bigint := trunc(start); p integer;
BEGIN
  IF st < 1 THEN RAISE EXCEPTION 'InStr: start before the first character'; END IF;
  IF st > length(s) + 1 THEN RETURN 0; END IF;
  IF f = '' THEN RETURN st; END IF;
  IF cmp = 0 THEN p := strpos(substr(s, st::integer), f);
  ELSE p := strpos(lower(substr(s, st::integer)), lower(f)); END IF;
  RETURN CASE WHEN p = 0 THEN 0 ELSE p + st - 1 END;
END $$
--;;
CREATE OR REPLACE FUNCTION jet_instr(start double precision, s text, f text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$
  SELECT jet_instr($1, $2, $3, 1) $$
--;;
CREATE OR REPLACE FUNCTION jet_instr(s text, f text) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$
  SELECT jet_instr(1, $1, $2, 1) $$
--;;
CREATE OR REPLACE FUNCTION jet_string(n double precision, ch text) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
BEGIN
  IF trunc(n) < 0 OR trunc(n) > 1000000 THEN RAISE EXCEPTION 'String: invalid length'; END IF;
  IF ch = '' THEN RAISE EXCEPTION 'String: empty character'; END IF;
  RETURN repeat(left(ch, 1), trunc(n)::integer);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_string(n double precision, code double precision) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
BEGIN
  -- the character by its code (String(3, 65) gives AAA), the code's low 16 bits as on SQLite
  IF trunc(n) < 0 OR trunc(n) > 1000000 THEN RAISE EXCEPTION 'String: invalid length'; END IF;
  IF (trunc(code)::bigint & 65535) = 0 THEN RAISE EXCEPTION 'String: character 0 (PostgreSQL text holds none)'; END IF;
  RETURN repeat(chr((trunc(code)::bigint & 65535)::integer), trunc(n)::integer);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_space(n double precision) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
BEGIN
  IF trunc(n) < 0 OR trunc(n) > 1000000 THEN RAISE EXCEPTION 'Space: invalid length'; END IF;
  RETURN repeat(' ', trunc(n)::integer);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_chr(n double precision) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
BEGIN
  IF trunc(n) < 1 OR trunc(n) > 65535 OR (trunc(n) >= 55296 AND trunc(n) <= 57343) THEN RAISE EXCEPTION 'Chr: invalid code'; END IF;
  RETURN chr(trunc(n)::integer);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_asc(s text) RETURNS integer LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
BEGIN
  IF s = '' THEN RAISE EXCEPTION 'Asc: empty text'; END IF;
  RETURN ascii(s);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_cstr(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT $1 $$
--;;
CREATE OR REPLACE FUNCTION jet_str(double precision) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$
  SELECT CASE WHEN $1 >= 0 THEN ' ' ELSE '' END || jet_t($1) $$
--;;
CREATE OR REPLACE FUNCTION jet_int(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT floor($1)::bigint $$
--;;
CREATE OR REPLACE FUNCTION jet_fix(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT trunc($1)::bigint $$
--;;
CREATE OR REPLACE FUNCTION jet_abs(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT abs($1) $$
--;;
CREATE OR REPLACE FUNCTION jet_sgn(double precision) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT sign($1)::integer $$
--;;
CREATE OR REPLACE FUNCTION jet_cint(x double precision) RETURNS bigint LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
DECLARE r double precision := jet_roundeven(x, 0);
BEGIN
  IF r < -32768 OR r > 32767 THEN RAISE EXCEPTION 'CInt: overflow'; END IF;
  RETURN r::bigint;
END $$
--;;
CREATE OR REPLACE FUNCTION jet_clng(x double precision) RETURNS bigint LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
DECLARE r double precision := jet_roundeven(x, 0);
BEGIN
  IF r < -2147483648 OR r > 2147483647 THEN RAISE EXCEPTION 'CLng: overflow'; END IF;
  RETURN r::bigint;
END $$
--;;
CREATE OR REPLACE FUNCTION jet_cdbl(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT $1 $$
--;;
CREATE OR REPLACE FUNCTION jet_csng(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT $1 $$
--;;
CREATE OR REPLACE FUNCTION jet_ccur(double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT jet_roundeven($1, 4) $$
--;;
CREATE OR REPLACE FUNCTION jet_cbool(double precision) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT ($1 <> 0)::integer $$
--;;
CREATE OR REPLACE FUNCTION jet_round(double precision) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT jet_roundeven($1, 0)::bigint $$
--;;
CREATE OR REPLACE FUNCTION jet_round(x double precision, places double precision) RETURNS double precision LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
BEGIN
  IF trunc(places) < 0 OR trunc(places) > 15 THEN RAISE EXCEPTION 'Round: invalid number of places'; END IF;
  RETURN jet_roundeven(x, trunc(places)::integer);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_val(s text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
DECLARE m text := (regexp_match(translate(s, E' \t', ''), '^[-+]?[0-9]*(?:\.[0-9]*)?'))[1];
BEGIN
  IF m IS NULL OR m !~ '[0-9]' THEN RETURN 0; END IF;
  IF m ~ '\.$' THEN m := m || '0'; END IF;
  IF m ~ '^[-+]?\.' THEN m := regexp_replace(m, '\.', '0.'); END IF;
  RETURN m::double precision;
END $$
--;;
CREATE OR REPLACE FUNCTION jet_sqldate(v text, modifier text DEFAULT '+0 days') RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE m text[]; k text[];
BEGIN
  -- SQLite's date(text [, '±N days']): a day past the month's end runs into the next month
  m := regexp_match(v, '^\s*([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[ T]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\.[0-9]+)?)?)?\s*$');
  k := regexp_match(modifier, '^\s*([-+]?[0-9]+(?:\.[0-9]*)?)\s+days?\s*$', 'i');
  IF m IS NULL OR k IS NULL OR m[2]::int NOT BETWEEN 1 AND 12 OR m[3]::int NOT BETWEEN 1 AND 31
     OR coalesce(m[4]::int, 0) > 24 OR coalesce(m[5]::int, 0) > 59 OR coalesce(m[6]::int, 0) > 59 THEN
    RETURN NULL;
  END IF;
  RETURN to_char(make_date(m[1]::int, m[2]::int, 1) + (m[3]::int - 1) + floor(k[1]::numeric)::int, 'YYYY-MM-DD');
END $$
--;;
CREATE OR REPLACE FUNCTION jet_typeof(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN $1 IS NULL THEN 'null' ELSE 'text' END $$
--;;
CREATE OR REPLACE FUNCTION jet_typeof(bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN $1 IS NULL THEN 'null' ELSE 'integer' END $$
--;;
CREATE OR REPLACE FUNCTION jet_typeof(integer) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN $1 IS NULL THEN 'null' ELSE 'integer' END $$
--;;
CREATE OR REPLACE FUNCTION jet_typeof(double precision) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN $1 IS NULL THEN 'null' ELSE 'real' END $$
--;;
CREATE OR REPLACE FUNCTION jet_typeof(numeric) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN $1 IS NULL THEN 'null' ELSE 'real' END $$
--;;
CREATE OR REPLACE FUNCTION jet_typeof(bytea) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN $1 IS NULL THEN 'null' ELSE 'blob' END $$
--;;
CREATE OR REPLACE FUNCTION jet_nz(text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce($1, '') $$
--;;
CREATE OR REPLACE FUNCTION jet_isnumeric(text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN $1 IS NOT NULL AND jet_isnum($1) THEN 1 ELSE 0 END $$
--;;
CREATE OR REPLACE FUNCTION jet_isdate(text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN (jet_dparse($1, false)).ts IS NOT NULL THEN 1 ELSE 0 END $$
--;;
CREATE OR REPLACE FUNCTION jet_arith(a text, b text, add boolean, a_text boolean, b_text boolean) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE da record; db record; ka text; kb text; days double precision; secs double precision; r timestamp;
BEGIN
  IF a IS NULL OR b IS NULL THEN RETURN NULL; END IF;
  SELECT * INTO da FROM jet_dparse(a, false);
  SELECT * INTO db FROM jet_dparse(b, false);
  ka := CASE WHEN a_text AND da.ts IS NOT NULL THEN 'd' WHEN jet_isnum(a) THEN 'n' ELSE 't' END;
  kb := CASE WHEN b_text AND db.ts IS NOT NULL THEN 'd' WHEN jet_isnum(b) THEN 'n' ELSE 't' END;
  IF add AND a_text AND b_text AND NOT (ka = 'd' AND kb = 'n') AND NOT (ka = 'n' AND kb = 'd') THEN
    RETURN a || b; -- "a" + "b" joins text in Jet
  END IF;
  IF ka = 't' OR kb = 't' THEN
    RAISE EXCEPTION 'type mismatch: ''%'' % ''%''', a, CASE WHEN add THEN '+' ELSE '-' END, b;
  END IF;
  IF ka = 'd' AND kb = 'd' THEN
    IF add THEN RAISE EXCEPTION 'type mismatch: date + date'; END IF;
    RETURN jet_t(extract(epoch FROM da.ts - db.ts)::double precision / 86400.0);
  END IF;
  IF ka = 'd' OR kb = 'd' THEN
    IF kb = 'd' AND NOT add THEN RAISE EXCEPTION 'type mismatch: number - date'; END IF;
    days := CASE WHEN ka = 'd' THEN btrim(b)::double precision ELSE btrim(a)::double precision END;
    IF abs(days) > 4e6 THEN RAISE EXCEPTION 'date out of range'; END IF;
    secs := sign(days) * floor(abs(days) * 86400.0 + 0.5);
    IF NOT add THEN secs := -secs; END IF;
    IF ka = 'd' THEN
      RETURN jet_dtext(da.ts + make_interval(secs => secs), da.has_time);
    END IF;
    RETURN jet_dtext(db.ts + make_interval(secs => secs), db.has_time);
  END IF;
  IF jet_isint(a) AND jet_isint(b) THEN
    RETURN (CASE WHEN add THEN btrim(a)::numeric + btrim(b)::numeric ELSE btrim(a)::numeric - btrim(b)::numeric END)::text;
  END IF;
  RETURN jet_t(CASE WHEN add THEN btrim(a)::double precision + btrim(b)::double precision
                    ELSE btrim(a)::double precision - btrim(b)::double precision END);
END $$
--;;
CREATE OR REPLACE FUNCTION jet_add(double precision, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 + $2 $$
--;;
CREATE OR REPLACE FUNCTION jet_add(numeric, numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 + $2 $$
--;;
CREATE OR REPLACE FUNCTION jet_add(text, double precision) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT jet_arith($1, jet_t($2), true, true, false) $$
--;;
CREATE OR REPLACE FUNCTION jet_add(text, text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT jet_arith($1, $2, true, true, true) $$
--;;
-- Two values whose types the statement does not tell (two parameters): numbers add, texts
-- join, a date and a number give a date, as SQLite does for the values bound.
CREATE OR REPLACE FUNCTION jet_addvalues(text, text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN jet_isnum($1) AND jet_isnum($2) THEN jet_arith($1, $2, true, false, false) ELSE jet_arith($1, $2, true, true, true) END $$
--;;
CREATE OR REPLACE FUNCTION jet_subvalues(text, text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN jet_isnum($1) AND jet_isnum($2) THEN jet_arith($1, $2, false, false, false) ELSE jet_arith($1, $2, false, true, true) END $$
--;;
CREATE OR REPLACE FUNCTION jet_sub(double precision, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 - $2 $$
--;;
CREATE OR REPLACE FUNCTION jet_sub(numeric, numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT $1 - $2 $$
--;;
CREATE OR REPLACE FUNCTION jet_sub(text, double precision) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT jet_arith($1, jet_t($2), false, true, false) $$
--;;
CREATE OR REPLACE FUNCTION jet_sub(text, text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT jet_arith($1, $2, false, true, true) $$
--;;
CREATE OR REPLACE FUNCTION jet_idiv(a double precision, b double precision) RETURNS bigint LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE STRICT AS $$
DECLARE y double precision := jet_roundeven(b, 0);
BEGIN
  IF y = 0 THEN RAISE EXCEPTION 'division by zero'; END IF;
  RETURN trunc(jet_roundeven(a, 0) / y)::bigint;
END $$
--;;
CREATE OR REPLACE FUNCTION jet_pow(double precision, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE STRICT AS $$ SELECT power($1, $2) $$
--;;
CREATE OR REPLACE FUNCTION jet_mod(double precision, double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN trunc($2) = 0 THEN NULL ELSE (trunc($1)::bigint % trunc($2)::bigint)::double precision END $$
--;;
CREATE OR REPLACE FUNCTION jet_numfmt(pat text, x double precision) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
  secs text[] := ARRAY[]::text[]; cur text := ''; i int := 1; c text; q boolean := false; sec text; v double precision := x;
  lit text := ''; out text := ''; intpat text := ''; fracpat text := ''; seen_dot boolean := false; grouping boolean := false;
  pct boolean := false; dmin int; dmax int; imin int; absv numeric; ip text; fp text; neg boolean := false; parts text[];
  prefix text := ''; suffix text := ''; in_num boolean := false; done_num boolean := false;
BEGIN
  WHILE i <= length(pat) LOOP -- sections split at ';' outside quotes
    c := substr(pat, i, 1);
    IF c = '"' THEN q := NOT q; cur := cur || c;
    ELSIF c = '\' AND NOT q THEN cur := cur || substr(pat, i, 2); i := i + 1;
    ELSIF c = ';' AND NOT q THEN secs := secs || cur; cur := '';
    ELSE cur := cur || c; END IF;
    i := i + 1;
  END LOOP;
  secs := secs || cur;
  sec := secs[1];
  IF x < 0 AND array_length(secs, 1) >= 2 AND secs[2] <> '' THEN sec := secs[2]; v := -x;
  ELSIF x = 0 AND array_length(secs, 1) >= 3 AND secs[3] <> '' THEN sec := secs[3]; v := x;
  ELSIF x < 0 THEN neg := true; v := -x; END IF;
  -- literal text around one run of digit placeholders
  i := 1; q := false;
  WHILE i <= length(sec) LOOP
    c := substr(sec, i, 1);
    IF c = '"' THEN
      lit := substr(sec, i + 1, greatest(strpos(substr(sec, i + 1), '"') - 1, 0));
      i := i + length(lit) + 1;
      IF in_num THEN done_num := true; END IF;
      IF done_num THEN suffix := suffix || lit; ELSE prefix := prefix || lit; END IF;
    ELSIF c = '\' THEN
      IF in_num THEN done_num := true; END IF;
      IF done_num THEN suffix := suffix || substr(sec, i + 1, 1); ELSE prefix := prefix || substr(sec, i + 1, 1); END IF;
      i := i + 1;
    ELSIF c IN ('0', '#') AND NOT done_num THEN
      in_num := true;
      IF seen_dot THEN fracpat := fracpat || c; ELSE intpat := intpat || c; END IF;
    ELSIF c = '.' AND NOT done_num AND NOT seen_dot THEN in_num := true; seen_dot := true;
    ELSIF c = ',' AND in_num AND NOT seen_dot AND NOT done_num THEN grouping := true;
    ELSE
      IF c = '%' THEN pct := true; END IF;
      IF in_num THEN done_num := true; END IF;
      IF done_num THEN suffix := suffix || c; ELSE prefix := prefix || c; END IF;
    END IF;
    i := i + 1;
  END LOOP;
  IF pct THEN v := v * 100; END IF;
  dmax := length(fracpat);
  dmin := length(fracpat) - length(replace(fracpat, '0', ''));
  imin := length(replace(intpat, '#', ''));
  absv := round(abs(v)::numeric, dmax);
  parts := string_to_array(absv::text, '.');
  ip := ltrim(parts[1], '0');
  fp := coalesce(parts[2], '');
  WHILE length(fp) > dmin AND right(fp, 1) = '0' LOOP fp := left(fp, length(fp) - 1); END LOOP;
  IF length(ip) < imin THEN ip := repeat('0', imin - length(ip)) || ip; END IF;
  IF grouping AND length(ip) > 3 THEN
    ip := regexp_replace(reverse(regexp_replace(reverse(ip), '([0-9]{3})(?=[0-9])', '\1,', 'g')), '^,', '');
  END IF;
  out := ip || CASE WHEN seen_dot THEN '.' || fp ELSE '' END;
  IF neg AND absv <> 0 THEN out := '-' || prefix || out; ELSE out := prefix || out; END IF;
  RETURN out || suffix;
END $$
--;;
CREATE OR REPLACE FUNCTION jet_datefmt(pat text, ts timestamp, has_time boolean) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
  i int := 1; n int := length(pat); c text; k int; run text; out text := ''; after_h boolean := false; lit text;
  months text[] := ARRAY['January','February','March','April','May','June','July','August','September','October','November','December'];
  days text[] := ARRAY['Sunday','Monday','Tuesday','Wednesday','Thursday','Friday','Saturday'];
BEGIN
  WHILE i <= n LOOP
    c := substr(pat, i, 1);
    IF c = '"' THEN
      lit := substr(pat, i + 1, greatest(strpos(substr(pat, i + 1), '"') - 1, 0));
      out := out || lit; i := i + length(lit) + 2; CONTINUE;
    ELSIF c = '\' THEN
      out := out || substr(pat, i + 1, 1); i := i + 2; CONTINUE;
    END IF;
    IF upper(substr(pat, i, 5)) = 'AM/PM' THEN
      out := out || CASE WHEN extract(hour FROM ts) < 12 THEN substr(pat, i, 2) ELSE substr(pat, i + 3, 2) END;
      i := i + 5; CONTINUE;
    END IF;
    k := 1;
    WHILE i + k <= n AND lower(substr(pat, i + k, 1)) = lower(c) LOOP k := k + 1; END LOOP;
    run := lower(c);
    IF run = 'y' THEN
      out := out || CASE WHEN k >= 4 THEN to_char(ts, 'YYYY') WHEN k >= 2 THEN to_char(ts, 'YY') ELSE extract(doy FROM ts)::text END;
    ELSIF run = 'q' THEN out := out || repeat(((extract(month FROM ts)::int - 1) / 3 + 1)::text, k);
    ELSIF run = 'm' AND after_h AND k <= 2 THEN
      out := out || CASE WHEN k = 2 THEN to_char(ts, 'MI') ELSE extract(minute FROM ts)::int::text END;
    ELSIF run = 'm' THEN
      out := out || CASE WHEN k >= 4 THEN months[extract(month FROM ts)::int] WHEN k = 3 THEN left(months[extract(month FROM ts)::int], 3)
                         WHEN k = 2 THEN to_char(ts, 'MM') ELSE extract(month FROM ts)::int::text END;
    ELSIF run = 'd' THEN
      out := out || CASE WHEN k >= 4 THEN days[extract(dow FROM ts)::int + 1] WHEN k = 3 THEN left(days[extract(dow FROM ts)::int + 1], 3)
                         WHEN k = 2 THEN to_char(ts, 'DD') ELSE extract(day FROM ts)::int::text END;
    ELSIF run = 'h' THEN out := out || CASE WHEN k >= 2 THEN to_char(ts, 'HH24') ELSE extract(hour FROM ts)::int::text END;
    ELSIF run = 'n' THEN out := out || CASE WHEN k >= 2 THEN to_char(ts, 'MI') ELSE extract(minute FROM ts)::int::text END;
    ELSIF run = 's' THEN out := out || CASE WHEN k >= 2 THEN to_char(ts, 'SS') ELSE floor(extract(second FROM ts))::int::text END;
    ELSIF run = 'w' THEN
      out := out || CASE WHEN k >= 2 THEN jet_part('ww', ts, 1)::text ELSE jet_part('w', ts, 1)::text END;
    ELSIF run = 'c' THEN out := out || jet_dtext(ts, has_time);
    ELSE out := out || substr(pat, i, k); END IF;
    IF run = 'h' THEN after_h := true; ELSIF run IN ('y', 'q', 'd', 'w', 'c') OR (run = 'm' AND NOT after_h) THEN after_h := false;
    ELSIF run = 'm' THEN after_h := false; END IF;
    i := i + k;
  END LOOP;
  RETURN out;
END $$
--;;
CREATE OR REPLACE FUNCTION jet_format(v text, pat text DEFAULT NULL) RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE named text := lower(btrim(coalesce(pat, ''))); p text := pat; isnum boolean; d record; w text[];
BEGIN
  IF v IS NULL THEN RETURN NULL; END IF;
  isnum := jet_isnum(v);
  IF named IN ('', 'general number', 'general date') THEN RETURN v; END IF;
  IF named IN ('short date', 'long date', 'medium date') THEN p := 'yyyy-mm-dd';
  ELSIF named = 'long time' THEN p := 'hh:nn:ss';
  ELSIF named = 'short time' THEN p := 'hh:nn';
  ELSIF named = 'medium time' THEN p := 'hh:nn AM/PM';
  ELSIF named = 'fixed' THEN p := '0.00';
  ELSIF named IN ('standard', 'currency') THEN p := '#,##0.00';
  ELSIF named = 'percent' THEN p := '0.00%';
  ELSIF named IN ('yes/no', 'true/false', 'on/off') THEN
    IF NOT isnum THEN RETURN v; END IF;
    w := string_to_array(named, '/');
    RETURN initcap(CASE WHEN btrim(v)::double precision <> 0 THEN w[1] ELSE w[2] END);
  END IF;
  IF regexp_replace(regexp_replace(p, '"[^"]*"', '', 'g'), '\\.', '', 'g') ~ '[0#]' THEN
    IF NOT isnum THEN RETURN v; END IF;
    RETURN jet_numfmt(p, btrim(v)::double precision);
  END IF;
  SELECT * INTO d FROM jet_dparse(v, true);
  IF d.ts IS NULL THEN RETURN v; END IF;
  RETURN jet_datefmt(p, d.ts, d.has_time);
END $$
)SQL";

} // namespace

namespace JetSql {

// Returns the statements that install the library above, one statement per list entry, in the
// order they appear in kLibrary. The text is cut at a custom separator rather than at ';' because
// the plpgsql bodies inside $$ … $$ hold many semicolons, and splitting there would break each
// function into pieces. Keep the order when adding functions: a LANGUAGE sql body is checked
// against existing functions when it is created (PostgreSQL's check_function_bodies, on by
// default). So a callee must come before its callers, as jet_t(bigint) precedes jet_s(bigint) and
// jet_arith precedes jet_add(text, text). CREATE OR REPLACE lets the list be run again over an
// installed library. It cannot change an existing function's return type or OUT parameters, so
// such a change needs the old function dropped first.
QStringList postgresFunctions()
{
    // Each entry is one complete statement with no terminating ';', so a caller can execute the
    // entries one at a time.
    QStringList out;
    // The separator is matched literally as newline, "--;;", newline. A separator line with
    // trailing spaces, carriage returns or any other text does not split, and the statements on
    // either side of it stay joined in one entry. The first piece starts with the newline that
    // follows R"SQL( and the last ends with the newline before )SQL; the trim below removes both.
    // A "--" comment line that is not a separator, such as the one before jet_addvalues, stays
    // inside its statement's text, which PostgreSQL reads as a comment.
    for (const QString &piece : QString::fromUtf8(kLibrary).split(QStringLiteral("\n--;;\n"))) {
        // trimmed() strips leading and trailing whitespace, newlines included. For example, the
        // first piece "\nCREATE EXTENSION IF NOT EXISTS citext" becomes "CREATE EXTENSION IF NOT
        // EXISTS citext". Interior whitespace and line breaks inside function bodies are left as
        // written.
        const QString s = piece.trimmed();
        // This skips a piece that is empty or holds only whitespace, such as one produced by two
        // adjacent separators or by a separator at the very start or end of the text. Otherwise
        // such a piece would reach the server as an empty statement.
        if (!s.isEmpty())
            out << s;
    }
    // The list keeps the text's order, with the citext and pg_trgm extensions first and jet_format
    // last. Callers that execute the entries in list order therefore create every callee before
    // its callers.
    return out;
}

} // namespace JetSql
