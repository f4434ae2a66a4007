-- The "Ambisonic recording to stereo" route template in Ardour, used as the
-- Add Track/Bus/VCA dialog uses it and nothing else done: found on Ardour's
-- script path (it must be in TEMPLATE_DIR), its route_setup giving the
-- dialog's defaults, its factory called with them (two tracks at once).
-- Each track must then have four inputs, the decoder of PLUGIN_TYPE (LV2,
-- VST3 or LXVST) as its first plug-in running four in, two out, and two
-- outputs to the master bus's two inputs, panner in place.  Then sources at
-- the left, the front and the rear right, in files of CONVENTION (ambix or
-- wxyz), are played into the first track and the master bus is exported
-- with Ardour's export: the levels of its left and right must be those of
-- the default cardioid pair at +-45 degrees (the left leading by 15.3 dB for
-- the source at the left).  Saved, closed and loaded again, the session
-- keeps all of it.  With PLUGIN_TYPE "none" (no build in Ardour's list) the
-- template must add nothing and say why.
--   With GUI_SESSION (the .ardour file of a session that Ardour's GUI saved
-- after the template was used in its Add Track dialog, from a session with
-- no tracks) the same checks run on that session's one new track instead.
-- Run with run-luasession.sh, WORK set.
local T = dofile (os.getenv ("BRISOMEL_ARDOUR_LIB"))
local here = os.getenv ("BRISOMEL_ARDOUR_LIB"):match ("^(.*)/[^/]*$")
local work = os.getenv ("WORK")
local kind = ARDOUR.PluginType[os.getenv ("PLUGIN_TYPE")]
local convention = os.getenv ("CONVENTION")
local gui_session = os.getenv ("GUI_SESSION")
if (not kind or not convention) and os.getenv ("PLUGIN_TYPE") ~= "none" then T.fail ("set PLUGIN_TYPE and CONVENTION") end

-- Sources, with the pair's gains towards each: 0.5 (1 + cos (a -+ 45)).
local sources = {
	{ name = "left", azimuth = 90 },
	{ name = "front", azimuth = 0 },
	{ name = "rear-right", azimuth = -110 },
}
local function gain_db (azimuth, microphone)
	return 20 * math.log (0.5 * (1 + math.cos (math.rad (azimuth - microphone))), 10)
end
for _, s in ipairs (kind and sources or {}) do
	s.file = work .. "/" .. s.name .. ".wav"
	if not os.execute (string.format ("'%s/make-bformat-source.sh' '%s' %d %s", here, s.file, s.azimuth, convention)) then
		T.fail ("cannot write " .. s.file)
	end
end
-- The files' sine has an amplitude of 0.25: W at this level (in dB RMS).
local w_db = 20 * math.log (0.25 / math.sqrt (2), 10)

-- The tracks the template made (named after the dialog's "Ambisonic").
local function template_tracks ()
	local list = {}
	for track in Session:get_tracks ():iter () do
		if track:name ():find ("^Ambisonic") then list[#list + 1] = track end
	end
	return list
end

-- `first`: the decoder's place among the plug-ins (1 on the track with the
-- test player before it).
local function check_track (track, first)
	local name = track:name ()
	local master = Session:master_out ()
	T.check (track:n_inputs ():n_audio () == 4, name .. " has four inputs")
	T.check (track:n_outputs ():n_audio () == 2, name .. " has two outputs")
	T.check (track:strict_io (), name .. " has strict I/O")
	local decoder = track:nth_plugin (first)
	T.check (not decoder:isnil () and decoder:name () == "Brisomel Decoder", name .. ": the decoder is the first plug-in")
	T.check (decoder:to_insert ():plugin (0):get_info ().type == kind,
	         name .. ": the decoder is the " .. os.getenv ("PLUGIN_TYPE") .. " build")
	T.check (decoder:input_streams ():n_audio () == 4 and decoder:output_streams ():n_audio () == 2,
	         name .. ": the decoder runs four in, two out")
	T.check (track:nth_plugin (first + 1):isnil (), name .. ": no other plug-in")
	for c = 0, 1 do
		local out = track:output ():audio (c)
		T.check (out:connected_to (master:input ():audio (c):name ())
		         and not out:connected_to (master:input ():audio (1 - c):name ()),
		         name .. ": output " .. (c + 1) .. " goes to the master's input " .. (c + 1) .. " only")
	end
	T.check (not track:panner_shell ():bypassed (), name .. ": the panner is in place (not bypassed)")
end

-- The master bus as an export writes it, the player's loop (one second)
-- settled: the second second's level per channel.
local function check_master (player, label)
	for _, s in ipairs (sources) do
		T.load_player (player, T.read_wav (s.file))
		local mix = T.export_master (label .. "-" .. s.name, 2)
		if mix.channels ~= 2 or mix.frames < 96000 then T.fail ("the export is not two channels of two seconds") end
		local l, r = T.rms_db (mix, 1, 48001, 96000), T.rms_db (mix, 2, 48001, 96000)
		local want_l, want_r = w_db + gain_db (s.azimuth, 45), w_db + gain_db (s.azimuth, -45)
		print (string.format ("master %s %s: L %.2f R %.2f dB, L - R %.2f dB (the pair: %.2f)", label, s.name, l, r,
		                      l - r, want_l - want_r))
		T.check (math.abs (l - want_l) < 0.05 and math.abs (r - want_r) < 0.05,
		         string.format ("%s: the master carries the pair's left and right for the source at the %s", label, s.name))
	end
end

-- The template as the dialog runs it, in a new session.  False when it
-- (rightly) added nothing.
local function use_template ()
	if not create_session (work .. "/session", "template", 48000) then T.fail ("no session") end
	local routes_before = Session:get_routes ():size ()
	local template, path = T.route_template ("Ambisonic recording to stereo")
	print ("template: " .. path)
	T.check (path:match ("^(.*)/[^/]*$") == os.getenv ("TEMPLATE_DIR"), "the template is the one in " .. os.getenv ("TEMPLATE_DIR"))
	-- The dialog's fields, seeded by route_setup: the name and count as
	-- given (the count raised to two), added last, in no group.
	local setup = template.route_setup ()
	T.check (setup.name == "Ambisonic" and setup.how_many == 1, "route_setup names the track and adds one")
	T.check (setup.channels == nil and setup.instrument == nil, "route_setup leaves the channel count and instrument out")
	-- What the template tells the user (a message box in the GUI) it
	-- prints here, where there is no LuaDialog.
	local told = {}
	template.print = function (...) told[#told + 1] = table.concat ({ ... }, " ") print (...) end
	template.factory ({ name = setup.name, how_many = 2, insert_at = ARDOUR.PresentationInfo.max_order, group = nil }) ()
	told = table.concat (told, "\n")
	if not kind then
		T.check (Session:get_routes ():size () == routes_before, "with no decoder in Ardour's list, the template adds nothing")
		T.check (told:find ("no Brisomel Decoder", 1, true) ~= nil, "and says that the decoder is not in Ardour's list")
		return false
	end
	-- Only the VST 2.4 build's other input convention is worth a word.
	T.check ((told:find ("W X Y Z", 1, true) ~= nil) == (kind == ARDOUR.PluginType.LXVST),
	         "the template mentions the input convention exactly when it takes the VST 2.4 build")
	local tracks = template_tracks ()
	T.check (#tracks == 2 and Session:get_routes ():size () == routes_before + 2, "the template added two tracks, nothing else")
	return true
end

T.start_engine ()
if gui_session then
	local folder, name = gui_session:match ("^(.*)/([^/]*)%.ardour$")
	if not load_session (folder, name) then T.fail ("cannot load " .. gui_session) end
	local tracks = template_tracks ()
	-- The master and the one track; nothing else was made.
	T.check (#tracks == 1 and Session:get_routes ():size () == 2 and tracks[1]:name () == "Ambisonic",
	         "the session the GUI saved has the master and one track, Ambisonic")
	check_track (tracks[1], 0)
	check_master (T.add_file_player (tracks[1], T.read_wav (sources[1].file)), "gui")
	tracks = nil
	collectgarbage ()
	close_session ()
	print ("DONE")
	return
end

if not use_template () then close_session () print ("DONE") return end
local tracks = template_tracks ()
for _, track in ipairs (tracks) do check_track (track, 0) end
check_master (T.add_file_player (tracks[1], T.read_wav (sources[1].file)), "made")
if Session:save_state ("", false, false, false, false, false) ~= 0 then T.fail ("the session was not saved") end
-- Nothing of a session may stay referenced once it is closed.
tracks = nil
collectgarbage ()
close_session ()

if not load_session (work .. "/session", "template") then T.fail ("the session did not load") end
tracks = template_tracks ()
T.check (#tracks == 2, "the reloaded session has both tracks")
local player = T.processor (tracks[1], "Brisomel Test Player")
if not player then T.fail ("the reloaded track has no test player") end
check_track (tracks[1], 1)
check_track (tracks[2], 0)
check_master (player, "reloaded")
tracks, player = nil, nil
collectgarbage ()
close_session ()
print ("DONE")
