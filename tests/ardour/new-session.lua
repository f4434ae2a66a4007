-- Makes and saves a session with no tracks, WORK/session/NAME (NAME from
-- the environment), for a GUI run to open.  Run with run-luasession.sh.
local T = dofile (os.getenv ("BRISOMEL_ARDOUR_LIB"))
T.start_engine ()
if not create_session (os.getenv ("WORK") .. "/session", os.getenv ("NAME"), 48000) then T.fail ("no session") end
if Session:save_state ("", false, false, false, false, false) ~= 0 then T.fail ("the session was not saved") end
close_session ()
print ("DONE")
