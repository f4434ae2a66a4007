-- Brisomel.lv2 in Ardour, set up as a user sets it up in the GUI: a new
-- four-channel audio track with Ardour's strict I/O preference (on unless
-- changed), the plug-in added to it, no routing touched.  The track is fed a
-- four-channel file (PLAYER_FILE) through the test player at its head.
-- Prints what it finds as "name value..." lines for the test to check:
--   config <strict-io preference> <track strict I/O> <track inputs> <track outputs>
--   plugin <natural inputs> <natural outputs> <insert inputs> <insert outputs>
--   levels <where> <dB of channel 1..4>     (RMS; -inf for digital silence)
--   reloaded <rotate> <zoom method>          (after a save and a reload)
-- Run with tests/ardour/run-luasession.sh; LV2_PATH names the bundle's folder.
local T = dofile (os.getenv ("BRISOMEL_ARDOUR_LIB"))

local function levels (where, meter)
	ARDOUR.LuaAPI.usleep (100000)
	local l, frames = T.measure (meter, 0.5)
	if frames <= 0 then T.fail ("the engine ran no frames") end
	print (string.format ("levels %s %.4f %.4f %.4f %.4f", where, l[1], l[2], l[3], l[4]))
end

T.start_engine ()
if not create_session (os.getenv ("WORK") .. "/session", "brisomel-lv2", 48000) then T.fail ("no session") end

local info = T.find_plugin (ARDOUR.PluginType.LV2, "Brisomel Decoder")
print ("found " .. info.unique_id)

-- As the Add Track dialog does: outputs as many as the master bus has
-- inputs, auto-connected, then strict I/O from the preference.
local masterInputs = Session:master_out ():n_inputs ():n_audio ()
local track = Session:new_audio_track (4, masterInputs, nil, 1, "B-format", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true, false):front ()
track:set_strict_io (ARDOUR.config ():get_strict_io ())

local decoder = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, ARDOUR.PluginType.LV2, "")
if decoder:isnil () then T.fail ("Ardour made no instance") end
if track:add_processor_by_index (decoder, 0, nil, true) ~= 0 then T.fail ("the track refused the plug-in") end
T.add_file_player (track, T.read_wav (os.getenv ("PLAYER_FILE")))
-- What the plug-in hands the track, and what leaves the track.
local afterPlugin = T.add_meter (track, 2)
local outputs = T.add_output_probe (track)

local insert = decoder:to_insert ()
print (string.format ("config %s %s %d %d", tostring (ARDOUR.config ():get_strict_io ()), tostring (track:strict_io ()),
                      track:n_inputs ():n_audio (), track:n_outputs ():n_audio ()))
print (string.format ("plugin %d %d %d %d", insert:natural_input_streams ():n_audio (),
                      insert:natural_output_streams ():n_audio (), decoder:input_streams ():n_audio (),
                      decoder:output_streams ():n_audio ()))

levels ("after-plugin", afterPlugin)
levels ("track-outputs", outputs)

-- The same track with its panner bypassed (the panner's "Bypass" in the
-- mixer strip): the outputs then carry the channels as they leave the chain.
track:panner_shell ():set_bypassed (true)
levels ("track-outputs-panner-bypassed", outputs)

-- A preset from the bundle, chosen by its name as Ardour lists it.
local plugin = insert:plugin (0)
local preset = plugin:preset_by_label ("Wide XY cardioid pair")
if not preset then T.fail ("Ardour does not list the preset") end
if not plugin:load_preset (preset) then T.fail ("Ardour could not load the preset") end
levels ("after-plugin-wide-preset", afterPlugin)

-- Settings survive a save and a reload of the session (parameters count
-- the control inputs in order: Rotate is 3, Zoom Method 7).
if not ARDOUR.LuaAPI.set_processor_param (decoder, 3, 90) then T.fail ("cannot set Rotate") end
if not ARDOUR.LuaAPI.set_processor_param (decoder, 7, 2) then T.fail ("cannot set Zoom Method") end
if Session:save_state ("", false, false, false, false, false) ~= 0 then T.fail ("the session was not saved") end
close_session ()
if not load_session (os.getenv ("WORK") .. "/session", "brisomel-lv2") then T.fail ("the session did not load") end
local reloaded = T.processor (Session:route_by_name ("B-format"), "Brisomel Decoder")
if not reloaded then T.fail ("the reloaded track has no decoder") end
print (string.format ("reloaded %.4f %.4f", ARDOUR.LuaAPI.get_processor_param (reloaded, 3),
                      ARDOUR.LuaAPI.get_processor_param (reloaded, 7)))

print ("DONE")
